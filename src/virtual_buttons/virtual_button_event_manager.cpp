/*
 * Collects button presses for a short time, then lights the last button collected and plays its
 * sound. A press passes from OnClickVirtualButton through PlayAudioClip into
 * trackOnlyVirtualButton, and SubUpdate waits before handing one button to Play. A set coroutine
 * handle means a wait is running, so whatever ends the wait must also reset the handle.
 */
#include "virtual_buttons/virtual_button_event_manager.h"

#include "platform/engine/world.h"
#include "virtual_buttons/audio_clip_virtual_button.h"
#include "virtual_buttons/helper_button_activator.h"
#include "virtual_buttons/view_virtual_button.h"

namespace folio {
namespace {

using Manager = VirtualButtonEventManager;

} // namespace

void VirtualButtonEventManager::OnFirstFrame() {
    if (setting)
        setting->SheffleColor(GetWorld().App());
    VirtualButton::OnClickVirtualButtonEvent.Add(
        Listener<VirtualButton*>::Of<&Manager::OnClickVirtualButton>(this));
    VirtualButton::OffClickVirtualButtonEvent.Add(
        Listener<VirtualButton*>::Of<&Manager::OffClickVirtualButton>(this));
    if (PagePlayer* player = pagePlayer.Get())
        player->OnIndexPageEvent.AddListener(Listener<int>::Of<&Manager::OnIndexPage>(this));
    HelperButtonActivator::OnTargetLostEvent.Add(Listener<>::Of<&Manager::OnTargetLost>(this));
}

// The event listeners stay attached until OnDestroy, so presses still arrive while the manager is
// disabled.
void VirtualButtonEventManager::OnDisable() {
    // The collected presses stay; the next wait plays only the one collected last.
    if (!coroutine)
        return;
    StopRoutine(coroutine);
    coroutine.Reset();
}

void VirtualButtonEventManager::OnDestroy() {
    VirtualButton::OnClickVirtualButtonEvent.Remove(
        Listener<VirtualButton*>::Of<&Manager::OnClickVirtualButton>(this));
    VirtualButton::OffClickVirtualButtonEvent.Remove(
        Listener<VirtualButton*>::Of<&Manager::OffClickVirtualButton>(this));
    if (PagePlayer* player = pagePlayer.Get())
        player->OnIndexPageEvent.RemoveListener(Listener<int>::Of<&Manager::OnIndexPage>(this));
    HelperButtonActivator::OnTargetLostEvent.Remove(Listener<>::Of<&Manager::OnTargetLost>(this));
}

bool VirtualButtonEventManager::IsAudioPlaying() const {
    AudioSource* audio = audioSourceVB.Get();
    return audio && audio->IsPlaying();
}

void VirtualButtonEventManager::OnClickVirtualButton(Ref<VirtualButton> virtualButton) {
    VirtualButton* pressed = virtualButton.Get();
    if (!pressed)
        return;
    GetWorld().Log().Write(pressed->Object().Name());
    VirtualButton* current = virtualButtonCurent.Get();
    // A different button is accepted even during a sound, and the first press counts as different.
    // virtualButtonCurent is the button last accepted, not the one last played: A, B, A within one
    // wait are all collected, and A is played.
    if (current != pressed) {
        virtualButtonCurent = pressed;
        PlayAudioClip(virtualButton);
        return;
    }
    // The same button again: dropped while any sound plays.
    if (IsAudioPlaying())
        return;
    PlayAudioClip(virtualButton);
}

void VirtualButtonEventManager::OffClickVirtualButton(Ref<VirtualButton>) {}

void VirtualButtonEventManager::PlayAudioClip(Ref<VirtualButton> virtualButton) {
    // Added before the check below, so a press during a running wait joins it and can still become
    // the last one.
    trackOnlyVirtualButton.Add(virtualButton.Get());
    // The wait counts from the first collected press. Only an inactive object cannot run one; a
    // disabled manager on an active object still starts it.
    if (coroutine || !Object().ActiveInHierarchy())
        return;
    coroutine = StartRoutine(SubUpdate());
}

// With a wait of 0.5 seconds, accepted presses at 0, 0.2 and 0.4 give one reaction at 0.5, for the
// third. Without settings the wait is 0.
TimedRoutine VirtualButtonEventManager::SubUpdate() {
    co_await WaitSeconds(setting ? setting->timeWaitReaction : 0);
    if (VirtualButton* last = trackOnlyVirtualButton.LastVirtualButton())
        Play(last);
    // Cleared after Play, so the next wait starts with an empty list.
    trackOnlyVirtualButton.Clear();
    StopRoutine(coroutine);
    // A handle left set here would make PlayAudioClip return early at every later press.
    coroutine.Reset();
}

// Light and sound are independent: a button without a clip still lights, and an inactive one can
// still sound.
void VirtualButtonEventManager::Play(Ref<VirtualButton> virtualButton) {
    VirtualButton* button = virtualButton.Get();
    if (!button)
        return;
    GameObject& object = button->Object();
    // The light starts before the sound.
    if (object.ActiveInHierarchy())
        if (ViewVirtualButton* view = object.GetComponentInChildren<ViewVirtualButton>())
            view->On();
    auto* clip = object.GetComponent<AudioClipVirtualButton>();
    AudioSource* audio = audioSourceVB.Get();
    if (!clip || !audio)
        return;
    // One source serves all buttons, so the new clip takes the place of the previous button's.
    audio->clip = clip->AudioClip();
    audio->Play();
}

// Silences the source only. A wait already running goes on and can still play its button
// afterwards.
void VirtualButtonEventManager::OnTargetLost() {
    if (AudioSource* audio = audioSourceVB.Get())
        audio->Stop();
}

// The page index does not matter: each report stops the sound, even for the same page.
void VirtualButtonEventManager::OnIndexPage(int) {
    if (AudioSource* audio = audioSourceVB.Get())
        audio->Stop();
}

void VirtualButtonEventManager::Register(TypeBuilder<VirtualButtonEventManager>& t) {
    t.Field("pagePlayer", &Manager::pagePlayer);
    t.Field("audioSourceVB", &Manager::audioSourceVB);
    t.Field("setting", &Manager::setting);
    t.Field("virtualButtonCurent", &Manager::virtualButtonCurent, false);
    t.Field("coroutine", &Manager::coroutine);
    // Has a getter only, so the collected presses can be read through the registry but not
    // replaced.
    t.Property("trackOnlyVirtualButton",
               [](const Manager& m) { return m.trackOnlyVirtualButton.virtualButtons; });
}

} // namespace folio

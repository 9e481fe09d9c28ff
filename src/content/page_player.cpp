/*
 * Turns button clicks into a wrapped spread index, then updates the page numbers and swaps the
 * page copy. The index lives both in Preferences and in `indexPage`: GetIndexPage copies the
 * stored value into the field, and SetIndexPage writes both. Start-up and both buttons follow the
 * same order of index, numbers, page, and the later steps rely on the index being settled first.
 */
#include "content/page_player.h"

#include "platform/ar/ar_virtual_button.h"
#include "platform/ar/image_target.h"
#include "platform/engine/renderers.h"

#include <exception>
#include <string>

namespace folio {

// Reading also refreshes `indexPage`, which the page numbers are computed from.
int PagePlayer::GetIndexPage() {
    Preferences& prefs = GetWorld().Prefs();
    if (prefs.HasKey(INDEX_PAGE_PLAYER))
        indexPage = prefs.GetInt(INDEX_PAGE_PLAYER);
    return indexPage;
}

// Same answer as GetIndexPage but leaves the field alone, so a const player can be read.
int PagePlayer::PeekIndexPage() const {
    const Preferences& prefs = GetWorld().Prefs();
    return prefs.HasKey(INDEX_PAGE_PLAYER) ? prefs.GetInt(INDEX_PAGE_PLAYER) : indexPage;
}

// Steps off either end wrap: with 4 pages, -1 becomes 3 and 4 becomes 0. This is no modulo, so 9
// also becomes 0. With no pages, -1 stays -1 and 0 stays 0.
void PagePlayer::SetIndexPage(int value) {
    int last = static_cast<int>(pages.size()) - 1;
    if (value < 0)
        value = last;
    else if (value > last)
        value = 0;
    indexPage = value;
    GetWorld().Prefs().SetInt(INDEX_PAGE_PLAYER, indexPage);
    // Raised last, so a listener that reads the field or Preferences already finds the new index.
    OnIndexPageEvent.Raise(indexPage);
}

// Uses the field as it stands, so call it after the index is set. Spread 2 gives 6 + 2 * 2 = 10 on
// the left and 11 on the right.
void PagePlayer::SetNumberPages() {
    int left = GetLeftNumberPage();
    if (Text* text = LeftNumberPageText.Get())
        text->text = std::to_string(left);
    if (Text* text = RightNumberPageText.Get())
        text->text = std::to_string(left + 1);
}

// The old copy is destroyed before the new one is tried, so a failed attempt leaves no
// replacement. Exceptions and plain failures end in the same log line, and paging can go on.
void PagePlayer::InstantiatePage(int index) {
    if (GameObject* previous = objPage.Get())
        previous->Destroy();
    bool done = false;
    try {
        done = TryInstantiatePage(index);
    } catch (const std::exception&) {
        done = false;
    }
    if (!done)
        GetWorld().Log().Write("Index out of range of page prefabs array");
}

bool PagePlayer::TryInstantiatePage(int index) {
    // An empty slot in the list counts as a failure, just like an index outside it.
    if (index < 0 || index >= static_cast<int>(pages.size()) || !pages[index])
        return false;
    const Template& page = *pages[index];
    GameObject* copy = GetWorld().Instantiate(page, &Object());
    if (!copy)
        return false;
    // Recorded before the remaining steps, so if one of them throws, the next InstantiatePage can
    // still remove this copy.
    objPage = copy;
    copy->SetName(page.root.name);
    // Drops the position and rotation of the template's root, so the page sits at the player's own
    // origin. Scale is not touched.
    copy->SetLocalPosition(Vector3());
    copy->SetLocalRotation(Quaternion());
    StripArComponents(*copy);
    return true;
}

// The copy is a picture of the page, not a tracked target: no relay may show or hide it and no
// printed button may react on it. Destruction lands at the end of the frame.
void PagePlayer::StripArComponents(GameObject& copy) {
    // The target and the relay are looked up on the copy's root, while the buttons are gathered
    // from its children too.
    if (auto* target = copy.GetComponent<ImageTarget>())
        target->Destroy();
    // A relay queued for destruction takes no first step, so it never hides the copy.
    if (auto* relay = copy.GetComponent<TargetEventRelay>())
        relay->Destroy();
    std::vector<ArVirtualButton*> buttons;
    copy.GetComponentsInChildren(buttons);
    for (ArVirtualButton* button : buttons) {
        if (auto* hide = button->GetComponent<HideInPlay>())
            hide->Destroy();
        if (auto* mesh = button->GetComponent<MeshRenderer>())
            mesh->Destroy();
    }
    // The buttons go last, as the loop above reaches their neighbouring components through them.
    for (ArVirtualButton* button : buttons)
        button->Destroy();
}

void PagePlayer::OnFirstFrame() {
    if (Button* back = BackPageButton.Get())
        back->onClick.AddListener(Listener<>::Of<&PagePlayer::OnClickBackPageButton>(this));
    if (Button* next = NextPageButton.Get())
        next->onClick.AddListener(Listener<>::Of<&PagePlayer::OnClickNextPageButton>(this));
    // Writing back the value just read brings a stale stored index into range, such as 7 with 4
    // pages, which becomes 0. It also announces the opening spread to listeners.
    SetIndexPage(GetIndexPage());
    SetNumberPages();
    InstantiatePage(GetIndexPage());
}

void PagePlayer::OnClickBackPageButton() {
    // Steps from the stored index, so a change made in Preferences since the last click counts.
    // From spread 0 this goes to -1, which wraps to the last.
    SetIndexPage(GetIndexPage() - 1);
    SetNumberPages();
    InstantiatePage(GetIndexPage());
}

void PagePlayer::OnClickNextPageButton() {
    SetIndexPage(GetIndexPage() + 1);
    SetNumberPages();
    InstantiatePage(GetIndexPage());
}

void PagePlayer::OnDestroy() {
    if (Button* back = BackPageButton.Get())
        back->onClick.RemoveListener(Listener<>::Of<&PagePlayer::OnClickBackPageButton>(this));
    if (Button* next = NextPageButton.Get())
        next->onClick.RemoveListener(Listener<>::Of<&PagePlayer::OnClickNextPageButton>(this));
}

void PagePlayer::Register(TypeBuilder<PagePlayer>& t) {
    t.Field("BackPageButton", &PagePlayer::BackPageButton);
    t.Field("NextPageButton", &PagePlayer::NextPageButton);
    t.Field("LeftNumberPageText", &PagePlayer::LeftNumberPageText);
    t.Field("RightNumberPageText", &PagePlayer::RightNumberPageText);
    t.Field("pages", &PagePlayer::pages);
    t.Field("OnIndexPageEvent", &PagePlayer::OnIndexPageEvent);
    t.Field("indexPage", &PagePlayer::indexPage, false);
    t.Field("objPage", &PagePlayer::objPage, false);
    // Writing the property wraps, stores and announces, but does not redraw the numbers or swap
    // the page copy; the click handlers do that themselves.
    t.Property(
        "IndexPage", [](const PagePlayer& p) { return p.PeekIndexPage(); },
        [](PagePlayer& p, int v) { p.SetIndexPage(v); });
    t.Property("GetLeftNumberPage", [](const PagePlayer& p) { return p.GetLeftNumberPage(); });
    t.Property("INDEX_PAGE_PLAYER",
               [](const PagePlayer&) { return std::string(INDEX_PAGE_PLAYER); });
    t.Property("START_PAGE_NUMBER", [](const PagePlayer&) { return START_PAGE_NUMBER; });
}

} // namespace folio

/*
 * Makes the content components known to the engine by name and gives each a text for its purpose
 * and members. RegisterContentTypes is the entry point: it registers the ten component classes,
 * then has DescribeContentTypes hand the texts to the shared TypeRegistry. The page player's text
 * sits in a function of its own so that another library can supply it too. Names here are plain
 * strings, so the compiler does not notice when a class or field is renamed and its text is not.
 */
#include "content/register_types.h"

#include "content/book_background.h"
#include "content/canvas_video_player_control.h"
#include "content/chroma_key_video_player_control.h"
#include "content/create_game_object_from_prefab.h"
#include "content/page_player.h"
#include "content/pages_ar_time_activator.h"
#include "content/tarvex_marker_loader.h"
#include "content/video_load_events.h"
#include "content/video_player_control.h"
#include "platform/engine/type_registry.h"

namespace folio {

// Both the content and the virtual-button libraries register the page player.
void DescribePagePlayer() {
    // indexPage is the stored field, while IndexPage stands for the GetIndexPage and SetIndexPage
    // pair, so the two keys differ only in case and both are needed. The left page number is
    // START_PAGE_NUMBER + 2 * indexPage: spread 0 shows 6 and spread 3 shows 12.
    TypeRegistry& r = TypeRegistry::Instance();
    r.Describe(
        "PagePlayer",
        "Shows the book's pages on screen without the camera, spread by spread, with back and next "
        "buttons",
        {{"BackPageButton", "shows the previous spread; must be set"},
         {"NextPageButton", "shows the next spread; must be set"},
         {"LeftNumberPageText", "shows the left page number of the spread; must be set"},
         {"RightNumberPageText", "shows the right page number of the spread; must be set"},
         {"pages", "one template per spread, in book order; n is its length"},
         {"indexPage", "the current spread index"},
         {"objPage", "the on-screen copy of the current spread"},
         {"IndexPage", "shows the spread of the given index"},
         {"GetLeftNumberPage", "the printed number of the current spread's left page"},
         {"INDEX_PAGE_PLAYER", "the Preferences key that holds the spread index"},
         {"START_PAGE_NUMBER", "the printed number of the left page of spread 0"},
         {"OnIndexPageEvent", "raised with the spread index every time the index is written"}});
}

// One line each: what a type is for and what each field, event and method does.
static void DescribeContentTypes() {
    // Adjacent string literals are joined with nothing between them, so a text broken across lines
    // needs its space before the closing quote.
    TypeRegistry& r = TypeRegistry::Instance();
    // The keys match the eight names in TarvexMarkerLoader::Register. With
    // isLostMarkerModelDestroy false, a model made for target 2 survives lost and found reports of
    // target 2, but a report of target 1 destroys it. oldIndex starts at -1, which matches no
    // target. When isError is set the loader never listens to its relays, because one index is
    // used for both arrays: with 3 relays and 2 templates, target 2 would read past the end of
    // modelPrefabs.
    r.Describe("TarvexMarkerLoader",
               "While its page is tracked, keeps a model built from a template under the page",
               {{"isLostMarkerModelDestroy",
                 "true: every found or lost report destroys the current model (a found report then "
                 "makes a new one); false: a report that concerns the target of the current model "
                 "leaves the model in place"},
                {"targetEventRelays", "the relays of the tracked targets; the position of a relay "
                                      "in this array is its target's index"},
                {"modelPrefabs", "entry i is the model shown for target i; an entry may be empty"},
                {"obj", "the current model instance; at most one exists at a time, whichever "
                        "target it belongs to"},
                {"oldIndex", "the index of the last found report that reached the model step (a "
                             "model was made, or its template was missing)"},
                {"isError", "set at creation when the two arrays differ in length"},
                {"OnTargetFoundAll", "raised at every found report of any listed target"},
                {"OnTargetLostAll", "raised at every lost report of any listed target"}});
    r.Describe(
        "CreateGameObjectFromPrefab",
        "At creation, builds a template's objects under its own object",
        {{"prefabGameObject", "the model to show"},
         {"obj", "the current instance"},
         {"targetEventRelay",
          "the relay on the component's own object or on its nearest ancestor that has one"}});
    // Shared with the other library that registers this type, so a change to the text belongs in
    // that function and reaches both.
    DescribePagePlayer();
    // spritePages runs parallel to the page player's pages: entry 2 belongs to the spread whose
    // left page is 6 + 2 * 2 = 10. Reordering one array means reordering the other.
    r.Describe("BookBackground", "Shows the page player's background for the spread it is on",
               {{"pagePlayer", "the page player whose index is followed; must be set"},
                {"contentSpriteRenderer", "the renderer that shows the background"},
                {"spritePages", "entry i is the background of spread i; an entry may be empty"}});
    // The 1 in the TIME_WAIT text is typed by hand and has to follow the constant in the header.
    // Each call of Active schedules its own timed step: calls at 0 s and 0.4 s lead to steps at
    // 1.0 s and 1.4 s.
    r.Describe("PagesARTimeActivator",
               "Activates and deactivates lists of objects a moment after its page is found",
               {{"startObj", "activated at once by Active; must be set"},
                {"objectActive", "activated by TimeActive, in array order"},
                {"objectDisActive", "deactivated by TimeActive, in array order"},
                {"TIME_WAIT", "seconds between activating and the timed step: 1"},
                {"Active", "activates or deactivates the listed objects"},
                {"TimeActive", "the timed step run TIME_WAIT seconds after Active"}});
    r.Describe(
        "VideoPlayerControl",
        "A film in the world: loads a clip into a video player, plays it and stops it with its "
        "sound",
        {{"videoClip", "the clip to play"},
         {"targetVideoPlayer", "the player that shows the clip; must be set"},
         {"coroutineUpdate", "the running readiness routine SubUpdate; empty when none runs"},
         {"audioSource", "the audio source on the component's own object, if there is one"}});
    // The class itself declares just videoClip and audioSource; the entries for the player and the
    // routine concern what it shares with other users of VideoReadiness.
    r.Describe("CanvasVideoPlayerControl",
               "A film panel on a canvas: loads a clip into a video player, plays it and stops it "
               "with its sound",
               {{"videoClip", "the film loaded into the player"},
                {"targetVideoPlayer", "the video player that shows the film"},
                {"coroutineUpdate", "the running routine that waits for the film"},
                {"audioSource", "plays the film's sound"}});
    // OnFirstFrame is the one lifecycle step this class overrides, so videoClip and isShadow
    // should have their final values before it runs. isShadow starts as true, which keeps the
    // shadow copy.
    r.Describe(
        "ChromaKeyVideoPlayerControl",
        "Plays a keyed (green-screen) film with its shadow film, kept in step",
        {{"videoClip", "the clip of both players"},
         {"isShadow", "whether the shadow copy stays"},
         {"targetVideoPlayer", "the player of the visible keyed video; must be set"},
         {"shadowVideoPlayer", "the player of the shadow copy; must be set"},
         {"targetVideo",
          "the object of the visible keyed video; the component's steps do not use it"},
         {"shadowVideo", "the object of the shadow copy; destroyed when isShadow is false"}});
    r.Describe(
        "VideoPlayerEvent",
        "Raises events when a video player is enabled and when its film has loaded",
        {{"targetVideoPlayer", "the player that is observed"},
         {"coroutineUpdate", "the running readiness routine SubUpdate; empty when none runs"},
         {"OnEnableEvent", "raised each time the component is enabled"},
         {"OnLoadVideoEvent",
          "raised once per enabled period, when the observed player is prepared"}});
    // Same behaviour as VideoPlayerEvent, since both classes inherit it from VideoLoadEvents and
    // add only their names. A change there has to be reflected in both texts.
    r.Describe("CanvasVideoPlayerEvent",
               "Raises events when a canvas video player is enabled and when its film has loaded",
               {{"targetVideoPlayer", "the video player it watches"},
                {"coroutineUpdate", "the running routine that waits for the film to load"},
                {"OnEnableEvent", "raised when the component is enabled"},
                {"OnLoadVideoEvent", "raised when the film has loaded and is prepared"}});
}

// Scene data refers to components by these strings, so changing one breaks scenes that use the old
// name. A new component needs its include, a line here and a text in DescribeContentTypes. The
// shared bases VideoReadiness and VideoLoadEvents are not registered here, only the classes built
// on them.
void RegisterContentTypes() {
    RegisterComponent<TarvexMarkerLoader>("TarvexMarkerLoader");
    RegisterComponent<CreateGameObjectFromPrefab>("CreateGameObjectFromPrefab");
    RegisterComponent<PagePlayer>("PagePlayer");
    RegisterComponent<BookBackground>("BookBackground");
    RegisterComponent<PagesARTimeActivator>("PagesARTimeActivator");
    RegisterComponent<VideoPlayerControl>("VideoPlayerControl");
    RegisterComponent<CanvasVideoPlayerControl>("CanvasVideoPlayerControl");
    RegisterComponent<ChromaKeyVideoPlayerControl>("ChromaKeyVideoPlayerControl");
    RegisterComponent<VideoPlayerEvent>("VideoPlayerEvent");
    RegisterComponent<CanvasVideoPlayerEvent>("CanvasVideoPlayerEvent");
    DescribeContentTypes();
}

} // namespace folio

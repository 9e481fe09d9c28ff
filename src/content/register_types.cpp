/*
 * Ties content component classes to the string names they are registered under. Each name is
 * spelled out apart from its class, so renaming a class leaves its registered name unchanged. A
 * new content component needs its include and its own call in the function here.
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

namespace folio {

void RegisterContentTypes() {
    RegisterComponent<TarvexMarkerLoader>("TarvexMarkerLoader");
    RegisterComponent<CreateGameObjectFromPrefab>("CreateGameObjectFromPrefab");
    RegisterComponent<PagePlayer>("PagePlayer");
    RegisterComponent<BookBackground>("BookBackground");
    RegisterComponent<PagesARTimeActivator>("PagesARTimeActivator");
    RegisterComponent<VideoPlayerControl>("VideoPlayerControl");
    RegisterComponent<CanvasVideoPlayerControl>("CanvasVideoPlayerControl");
    RegisterComponent<ChromaKeyVideoPlayerControl>("ChromaKeyVideoPlayerControl");
    // The shared bases VideoLoadEvents and VideoReadiness get no name of their own; VideoReadiness
    // is abstract.
    RegisterComponent<VideoPlayerEvent>("VideoPlayerEvent");
    RegisterComponent<CanvasVideoPlayerEvent>("CanvasVideoPlayerEvent");
}

} // namespace folio

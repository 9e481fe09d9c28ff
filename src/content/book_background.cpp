/*
 * Listens to the page player's index event and puts the sprite at that index on the renderer. The
 * subscription lasts from creation to destruction.
 */
#include "content/book_background.h"

namespace folio {

void BookBackground::OnCreate() {
    // PagePlayer first raises this event in its OnFirstFrame, so a listener added after that would
    // miss the opening index.
    if (PagePlayer* player = pagePlayer.Get())
        player->OnIndexPageEvent.AddListener(Listener<int>::Of<&BookBackground::OnIndexPage>(this));
}

void BookBackground::OnDestroy() {
    if (PagePlayer* player = pagePlayer.Get())
        player->OnIndexPageEvent.RemoveListener(
            Listener<int>::Of<&BookBackground::OnIndexPage>(this));
}

void BookBackground::OnIndexPage(int index) {
    SpriteRenderer* renderer = contentSpriteRenderer.Get();
    // A missing renderer and a bad index share one log message, and the old sprite stays. With 3
    // sprites, index 3 is already out of range.
    if (!renderer || index < 0 || static_cast<size_t>(index) >= spritePages.size()) {
        GetWorld().Log().Write("Index out of range of sprite array");
        return;
    }
    renderer->sprite = spritePages[static_cast<size_t>(index)];
}

void BookBackground::Register(TypeBuilder<BookBackground>& t) {
    t.Field("pagePlayer", &BookBackground::pagePlayer);
    t.Field("contentSpriteRenderer", &BookBackground::contentSpriteRenderer);
    t.Field("spritePages", &BookBackground::spritePages);
}

} // namespace folio

// BookBackground: follows the page player and shows the spread's background sprite.
#pragma once

#include "content/page_player.h"
#include "platform/engine/renderers.h"

#include <memory>
#include <vector>

namespace folio {

class BookBackground : public Component {
public:
    Ref<PagePlayer> pagePlayer;
    Ref<SpriteRenderer> contentSpriteRenderer;
    std::vector<std::shared_ptr<Sprite>> spritePages;

    static void Register(TypeBuilder<BookBackground>& t);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void OnIndexPage(int index);
};

} // namespace folio

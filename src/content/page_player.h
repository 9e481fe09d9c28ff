// PagePlayer: shows the book's spreads on screen without the camera, one copy at a time, paged by
// two buttons with wrap-around, the spread index mirrored in Preferences and announced first.
#pragma once

#include "platform/engine/controls.h"
#include "platform/engine/world.h"

#include <memory>
#include <vector>

namespace folio {

class PagePlayer : public Component {
public:
    static constexpr const char* INDEX_PAGE_PLAYER = "INDEX_PAGE_PLAYER";
    static constexpr int START_PAGE_NUMBER = 6;

    Ref<Button> BackPageButton;
    Ref<Button> NextPageButton;
    Ref<Text> LeftNumberPageText;
    Ref<Text> RightNumberPageText;
    std::vector<std::shared_ptr<Template>> pages;
    BoundEvent<int> OnIndexPageEvent;
    int indexPage = 0;
    Ref<GameObject> objPage;

    static void Register(TypeBuilder<PagePlayer>& t);

protected:
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    // IndexPage: the stored spread wins over the field; writing wraps, stores and announces.
    int GetIndexPage();
    int PeekIndexPage() const;
    void SetIndexPage(int value);
    int GetLeftNumberPage() const { return START_PAGE_NUMBER + 2 * indexPage; }

    void SetNumberPages();
    void InstantiatePage(int index);
    bool TryInstantiatePage(int index);
    void StripArComponents(GameObject& copy);

    void OnClickBackPageButton();
    void OnClickNextPageButton();
};

} // namespace folio

// The browser's films: every live VideoPlayer with a clip file plays through a muted <video>
// element of the page, told after each frame where the book's clock has the clip; the page
// says when the element shows a new picture, and that becomes the player's frame: the renderer
// uploads it from the element into the film's texture (never through the module's memory) and
// draws and chroma-keys it as on the desktop. The first picture after the element can play
// makes the player prepared. The film's sound is the page's decoded track,
// mixed with the book's other sounds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace folio {
class World;
class VideoPlayer;
} // namespace folio

namespace folio::media {

class PageVideo {
public:
    static PageVideo& Instance();

    // Main thread, after each frame: the only place that writes to players.
    void Sync(World& world);
    // `file: message` for a film the page cannot play; once per file.
    std::function<void(const std::string& line)> onError;

    // The page's side, by the element's id: a new picture of w×h in the element, or the
    // element's failure.
    void NewPicture(int id, int width, int height);
    void Failed(int id, const std::string& why);

private:
    struct Player {
        uint64_t key = 0;
        int id = 0;       // the page's element; 0: none open
        std::string file; // the clip the element plays: a new clip opens another
        bool marked = false;
        std::string failure;
        bool failed = false;
        bool seen = false;
        int width = 0, height = 0;
        bool fresh = false; // a picture arrived since the last sync
    };
    Player* ById(int id);
    Player& StateOf(uint64_t key);
    void Update(VideoPlayer& p, Player& s, double now);
    void Close(Player& s);
    void Report(const std::string& file, const std::string& why);

    std::vector<Player> players;
    std::vector<std::string> reported;
    int nextId = 0;
    uint64_t serial = 0;
};

} // namespace folio::media

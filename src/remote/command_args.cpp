/*
 * Sorts the words after a command into options, positional words, a help flag and an error text.
 */
#include "remote/command_args.h"

namespace folio::remote {

CommandArgs CommandArgs::Parse(const std::vector<std::string>& args,
                               const std::set<std::string>& known) {
    CommandArgs parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--help" || word == "-h") {
            parsed.help = true;
        } else if (word.rfind("--", 0) == 0) {
            if (!known.count(word)) {
                parsed.error = "unknown option " + word;
            } else if (i + 1 >= args.size()) {
                parsed.error = word + " needs a value";
            } else {
                // The next word is taken as it stands, so "--out --help" stores "--help" as the
                // value. A repeated option keeps its last value, and after an error parsing goes
                // on.
                parsed.options[word] = args[++i];
            }
        } else {
            parsed.positional.push_back(word);
        }
    }
    return parsed;
}

std::optional<std::string> CommandArgs::Option(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace folio::remote

/*
 * Wraps text greedily: words split at single spaces are added to the current line while it stays
 * within width. A word longer than width still goes on a line of its own, unbroken.
 */
#include "tools/HelpText.h"

namespace quarvex::tools {

std::string wrapHelp(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t lineLength = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view word = text.substr(pos, end - pos);
        // The first word of a line is always placed, however long it is.
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            out += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            out += ' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
        pos = end + 1;
    }
    return out;
}

} // namespace quarvex::tools

/*
 * Asks the delete question through the prompter and builds the row text shown under it.
 */
#include "app/widgets/delete_question.h"

#include "core/common/text.h"

namespace durafin::app {

bool ask_delete(Prompter& prompter, const std::string& question, const std::string& row) {
    return prompter.ask_default_no(row.empty() ? question : question + "\n" + row);
}

std::string named_row(std::initializer_list<std::string> values) {
    std::string named;
    for (const std::string& value : values) {
        const std::string shown = trim(value);
        if (shown.empty()) continue;
        // A blank goes in only between kept values: {" A1 ", "", "B"} gives "A1 B".
        if (!named.empty()) named += ' ';
        named += shown;
    }
    return named;
}

}  // namespace durafin::app

// The question every delete button asks first: what the user is about to delete, named by
// the row's own values, with 否 as the default so that a stray Enter deletes nothing.
#pragma once

#include <initializer_list>
#include <string>

#include "core/common/prompter.h"

namespace durafin::app {

// Asks `question` ("删除这个记录吗？") with the row it deletes on the next line. True for 是.
bool ask_delete(Prompter& prompter, const std::string& question, const std::string& row);

// The values that name a row, trimmed and joined by blanks, empty ones left out.
std::string named_row(std::initializer_list<std::string> values);

}  // namespace durafin::app

// The text a user is shown for an error no command expected: errors of the file system and
// of the database engine, which speak English, get a Chinese sentence naming the file or
// the engine, with the engine's own detail after it; every other error is already ours.
#pragma once

#include <exception>
#include <string>

namespace durafin::tables {

std::string error_text(const std::exception& e);

}  // namespace durafin::tables

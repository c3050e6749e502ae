// Requests the test driver's script makes of the program itself ("audit menus 0"): the
// driver posts one; the program's logic thread takes it while it waits for input, acts on
// it and marks it done, and the driver waits for that. Thread-safe.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

void post_script_action(const std::string& action);
// Takes the oldest request not yet taken; false when none waits.
bool take_script_action(std::string* action);
// Marks the request taken last (and every one before it) as done; marking it again changes
// nothing.
void script_action_done();
// How many requests were posted, and how many are done.
uint64_t script_actions_posted();
uint64_t script_actions_done();

}  // namespace plat

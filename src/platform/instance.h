// One instance per device root. The first process to start on a root holds a lock file in
// it and listens on a local socket there; a second process started on the same root finds
// the lock held, asks the first to restore its window through the socket, and ends.
#pragma once
#include <functional>
#include <string>

namespace plat {

enum class InstanceClaim {
    First,        // this process holds the root now
    HandedOver,   // another process holds it and was asked to restore its window
    Failed,       // neither could be done (reason in instance_error())
};

// root_dir is the host folder of the device root; class_name names the main window class.
InstanceClaim instance_claim(const std::string& root_dir, const std::string& class_name);
// Called on the listener thread of the first instance when a second one hands over.
void instance_set_restore_handler(std::function<void()> handler);
// Stops listening and gives the root up (process exit).
void instance_release();
const std::string& instance_error();

}  // namespace plat

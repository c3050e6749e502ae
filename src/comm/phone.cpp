#include "phone.h"

#include "platform/trace.h"

namespace comm {

void CreatePhone() { plat::trace_stub("CreatePhone"); }

void PhoneUpdateStatus(int) { plat::trace_stub("PhoneUpdateStatus"); }

std::atomic<int32_t> bPhoneBookExists{0};

void PhoneBookInit() { plat::trace_stub("PhoneBookInit"); }

void PhoneBookSave() { plat::trace_stub("PhoneBookSave"); }

void PhoneBookClear() { plat::trace_stub("PhoneBookClear"); }

}  // namespace comm

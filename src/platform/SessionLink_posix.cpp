#include "SessionLink.h"

#include <dlfcn.h>
#include <utility>

namespace {

// libICE's own types, as far as this file needs them: a connection is only passed on.
using IceConn = void*;
using IceIOErrorHandler = void (*)(IceConn);
using SetIOErrorHandler = IceIOErrorHandler (*)(IceIOErrorHandler);

std::function<void()>* whenLost = nullptr;

// libICE's default ends the process with exit(1) and nothing saved. This one lets the
// program end as at any other end of the session; it is called again for every later read
// of the dead connection, which then has nothing left to do.
void OnIOError(IceConn) {
    if (!whenLost) return;
    std::function<void()> onLost = std::move(*whenLost);
    delete whenLost;
    whenLost = nullptr;
    onLost();
}

} // namespace

void WatchSessionManagerLink(std::function<void()> onLost) {
    // The platform plugin brings libICE along when it talks to a session manager; the
    // program itself does not link it, so it costs nothing at start and nothing where no
    // session manager is used.
    void* ice = dlopen("libICE.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!ice) return;
    auto set = reinterpret_cast<SetIOErrorHandler>(dlsym(ice, "IceSetIOErrorHandler"));
    if (set) {
        delete whenLost;
        whenLost = new std::function<void()>(std::move(onLost));
        set(OnIOError);
    }
    dlclose(ice);
}

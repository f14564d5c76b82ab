// The browser backend's two waits (see src/platform/web/web_host.h): Asyncify unwinds
// the core's stack, the page's promise settles, and the core resumes where it was.
mergeInto(LibraryManager.library, {
    web_host_wait_tick: function (after) {
        return Asyncify.handleAsync(function () { return Module.host.waitTick(after); });
    },
    web_host_yield: function () {
        return Asyncify.handleAsync(function () { return Module.host.yieldNow(); });
    },
});

// The suite's stand-in: loads the module from its own folder and calls ShowForm.
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

std::string ownFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // Without a readable link the current folder is used instead.
    if (length <= 0)
        return ".";
    // readlink writes no terminating zero, so the returned length sets the end.
    std::string exe(path, size_t(length));
    return exe.substr(0, exe.find_last_of('/'));
}

} // namespace

int main()
{
    // A path containing a slash makes dlopen skip its search path: /opt/x/host loads
    // /opt/x/libCorvane.so.
    const std::string library = ownFolder() + "/libCorvane.so";
    // RTLD_NOW makes unresolved functions fail here, not in the middle of ShowForm.
    void *module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "corvane-host: %s\n", dlerror());
        return 2;
    }
    using ShowFormFunction = int32_t (*)();
    auto showForm = reinterpret_cast<ShowFormFunction>(dlsym(module, "ShowForm"));
    if (!showForm) {
        std::fprintf(stderr, "corvane-host: %s has no ShowForm\n", library.c_str());
        return 2;
    }
    const int32_t result = showForm();
    dlclose(module);
    return int(result);
}

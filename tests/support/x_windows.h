// The top-level windows of an X display without a window manager, where
// they are the root's children: for the tests and benchmarks that run zem on
// a virtual display.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>

namespace zem::test {

// A shown top-level window whose title and attributes pass, or 0.
inline Window find_top_level(Display* display,
                             const std::function<bool(const std::string&, const XWindowAttributes&)>& wanted)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            XFetchName(display, children[i], &name) && name && wanted(name, attributes))
            found = children[i];
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    return found;
}

// The terminal window: titled "ZEM" or "ZEM - ...", and wide enough for 80 columns.
inline Window find_zem_frame(Display* display)
{
    return find_top_level(display, [](const std::string& name, const XWindowAttributes& a) {
        return name.rfind("ZEM", 0) == 0 && a.width >= 640;
    });
}

}  // namespace zem::test

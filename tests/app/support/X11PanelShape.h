#pragma once

#include <sys/types.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QSize>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace brimlet::test {

// The size of the visible shape of the top-level window that process `pid`
// owns (its _NET_WM_PID); empty when it has none. Header-only: its users
// link xcb and xcb-shape.
inline QSize panelShape(xcb_connection_t* c, pid_t pid) {
    auto own = [](auto* r) {
        return std::unique_ptr<std::remove_pointer_t<decltype(r)>, decltype(&std::free)>(r, &std::free);
    };
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char* name = "_NET_WM_PID";
    auto atom = own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!atom || !tree) return {};
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto prop = own(xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!prop || xcb_get_property_value_length(prop.get()) != 4 ||
            *static_cast<uint32_t*>(xcb_get_property_value(prop.get())) != static_cast<uint32_t>(pid))
            continue;
        auto e = own(xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, children[i]), nullptr));
        if (e && e->bounding_shaped) return {e->bounding_shape_extents_width, e->bounding_shape_extents_height};
    }
    return {};
}

}  // namespace brimlet::test

#pragma once

#include <glib-object.h>

#include <string>
#include <vector>

namespace brimlet {

// An owned reference to a GObject, released when it goes.
template <class T>
struct GObjectRef {
    T* p = nullptr;
    GObjectRef() = default;
    explicit GObjectRef(T* adopted) : p(adopted) {}
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    ~GObjectRef() {
        if (p) g_object_unref(p);
    }
};

// A GError out-parameter, freed when it goes.
struct ErrorRef {
    GError* error = nullptr;
    ~ErrorRef() { g_clear_error(&error); }
    std::string message() const { return error && error->message ? error->message : "unknown error"; }
};

// EDS attaches a client's and a view's signals to the thread's default GLib
// context at the time they are made. A Qt worker thread has a context of its
// own that nothing iterates, so signals attached there never arrive: while
// one of these scopes lives, the thread's default is the global context,
// which Qt's main loop runs. Only for making clients and views.
class MainLoopContextScope {
public:
    MainLoopContextScope() {
        while (GMainContext* context = g_main_context_get_thread_default()) {
            g_main_context_ref(context);
            g_main_context_pop_thread_default(context);
            popped_.push_back(context);
        }
    }
    ~MainLoopContextScope() {
        for (auto it = popped_.rbegin(); it != popped_.rend(); ++it) {
            g_main_context_push_thread_default(*it);
            g_main_context_unref(*it);
        }
    }
    MainLoopContextScope(const MainLoopContextScope&) = delete;
    MainLoopContextScope& operator=(const MainLoopContextScope&) = delete;

private:
    std::vector<GMainContext*> popped_;
};

}  // namespace brimlet

/*
 * Loads a module library through the program's ModuleLoader, finds its entry points and its
 * optional simulator hooks, and at unload either closes it or hands it to a KeptModule for the
 * next run. load reuses the kept library when the path matches and otherwise closes the kept one
 * and opens afresh. unload keeps the library only when the loader can rewind its memory and the
 * module offers both the unloading and loadingAgain hooks, then clears every cached pointer.
 * KeptModule's destructor closes what it still holds and removes the batch's run folder.
 */
#include "module_api.h"

#include <cstddef>
#include <string_view>

#include "build_identity.h"
#include "host_os.h"
#include "plugin/module_view_layout.h"

namespace corvane::sim {

namespace {

// Whether HOOKS reaches as far as MEMBER and has it set.
template <typename Member>
bool offers(const SimHooks* hooks, Member SimHooks::*member, std::size_t offset) {
    // The size check lets a shorter SimHooks from an older module be read without touching members
    // past its end: a member at offset 16 taking 8 bytes needs a size of at least 24.
    return hooks != nullptr && hooks->size >= offset + sizeof(hooks->*member) && hooks->*member != nullptr;
}

}  // namespace

KeptModule::~KeptModule() {
    if (library_ != nullptr) loader_.close(library_);
    if (folder.empty()) return;
    std::error_code ec;
    // The error_code overload reports failure in ec instead of throwing from a destructor.
    std::filesystem::remove_all(folder, ec);
    os::removeOnSignal({});
}

void LoadedModule::load(const std::string& path, const std::string& shownPath) {
    void* library = nullptr;
    // Reuse needs both a held library and the same path; any other held library is closed below
    // before opening.
    const bool again = kept_ != nullptr && kept_->library_ != nullptr && kept_->path_ == path;
    if (kept_ != nullptr && kept_->library_ != nullptr && !again) {
        // Another module file: the kept one goes, so that this one loads afresh.
        loader_.close(kept_->library_);
        kept_->library_ = nullptr;
    }
    if (again) {
        library = kept_->library_;
        // Clearing the kept pointer moves ownership here, so a failed lookup below closes it once
        // and KeptModule does not close it again.
        kept_->library_ = nullptr;
    } else {
        std::string error;
        library = loader_.open(path, error);
        if (library == nullptr) throw ModuleError("cannot load module " + shownPath + ": " + error);
    }

    ModuleApi api;
    const char* missing =
        lookUpEntryPoints(api, [this, library](const char* name) { return loader_.find(library, name); });
    // A non-null result names the first entry point the library lacks.
    if (missing != nullptr) {
        loader_.close(library);
        throw ModuleError("module " + shownPath + " does not export the entry point " + missing);
    }
    library_ = library;
    path_ = path;
    api_ = api;
    // The simulator's extras are optional: a module without them is driven without them.
    using HooksExport = const SimHooks* (*)();
    if (auto hooksExport = reinterpret_cast<HooksExport>(loader_.find(library, "CorvaneSimHooks"))) {
        hooks_ = hooksExport();
        if (offers(hooks_, &SimHooks::view, offsetof(SimHooks, view))) {
            const ModuleView* view = hooks_->view();
            // A view is used only if its size covers this build's ModuleView and its layout
            // matches; any other view is only recorded, for noViewReason.
            const bool same = view != nullptr && view->size >= sizeof(ModuleView) && view->layout == moduleViewLayout();
            view_ = same ? view : nullptr;
            foreignView_ = view != nullptr && !same;
        }
        if (offers(hooks_, &SimHooks::waitForRecorder, offsetof(SimHooks, waitForRecorder))) {
            waitForRecorder_ = hooks_->waitForRecorder;
        }
        // settleView is taken only with an accepted view, as view() calls it only then.
        if (view_ != nullptr && offers(hooks_, &SimHooks::settleView, offsetof(SimHooks, settleView))) {
            settleView_ = hooks_->settleView;
        }
    }
    // A kept module was put back as loading left it; now it runs what loading runs, here.
    if (again) hooks_->loadingAgain();
}

std::string LoadedModule::noViewReason() const {
    if (!foreignView_) return "the module offers no view of its decisions";
    // The builds as their identities name them: "Corvane 2.21 build 27be962" gives 27be962.
    auto buildOf = [](const std::string& identity) {
        constexpr std::string_view build = " build ";
        const size_t at = identity.rfind(build);
        return at == std::string::npos ? std::string("unknown") : identity.substr(at + build.size());
    };
    return "this module's view does not match this corvane-sim (module build " + buildOf(moduleIdentity(path_)) +
           ", corvane-sim build " + buildOf(simVersionBuild()) + ")";
}

bool LoadedModule::canBeKept() const {
    return kept_ != nullptr && loader_.rewind != nullptr &&
           offers(hooks_, &SimHooks::unloading, offsetof(SimHooks, unloading)) &&
           offers(hooks_, &SimHooks::loadingAgain, offsetof(SimHooks, loadingAgain));
}

void LoadedModule::unload() {
    if (library_ != nullptr) {
        bool keptNow = false;
        if (canBeKept()) {
            hooks_->unloading();
            // A failed rewind falls through to closing and sets off, so later runs load their own.
            if (loader_.rewind(library_)) {
                if (kept_->library_ != nullptr) loader_.close(kept_->library_);
                kept_->library_ = library_;
                kept_->path_ = path_;
                keptNow = true;
            }
        }
        if (!keptNow) {
            loader_.close(library_);
            if (kept_ != nullptr) kept_->off = true;
        }
    }
    // The fields are reset even when nothing was loaded, so a second unload, as from the
    // destructor, does nothing.
    library_ = nullptr;
    path_.clear();
    hooks_ = nullptr;
    api_ = ModuleApi{};
    view_ = nullptr;
    foreignView_ = false;
    waitForRecorder_ = nullptr;
    settleView_ = nullptr;
}

}  // namespace corvane::sim

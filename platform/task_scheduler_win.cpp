// The scheduled clean, through Task Scheduler's own interface: the task's definition goes in as
// XML text, never through a file that someone else could change in between.

#include "administration.h"

#include <windows.h>
// The COM headers need windows.h first.
#include <oleauto.h>
#include <taskschd.h>

#include "wide_text.h"

namespace platform {

namespace {

// A BSTR freed at the end of its scope.
class Text final {
public:
    // The length is passed on, so the whole string is copied even if it holds a NUL. When memory
    // runs out the BSTR is null, and get() hands out that null.
    explicit Text(const std::wstring& text) : _text(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Text() { ::SysFreeString(_text); }
    // A copy would free the same BSTR a second time.
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR get() const { return _text; }

private:
    BSTR _text;
};

// Takes the pointer by reference and clears it, so that a second call on the same variable does
// nothing.
template <typename T> void release(T*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

// Calls `work` with the root folder of the local Task Scheduler; false when it cannot be reached.
template <typename Work> bool with_root_folder(Work work) {
    // Fails when the thread already runs in a single-threaded apartment. COM is usable there all
    // the same, so the work goes on, and only a successful call is balanced below.
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    bool done = false;
    ITaskService* service = nullptr;
    ITaskFolder* root = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                     reinterpret_cast<void**>(&service)))) {
        // Four empty variants stand for the local machine and the caller's own account.
        VARIANT none;
        ::VariantInit(&none);
        const Text path(L"\\");
        if (SUCCEEDED(service->Connect(none, none, none, none)) && SUCCEEDED(service->GetFolder(path.get(), &root)))
            done = work(*root);
    }
    // Both interfaces must go before CoUninitialize, which may unload the library behind them.
    release(root);
    release(service);
    if (SUCCEEDED(init))
        ::CoUninitialize();
    return done;
}

} // namespace

bool register_task(const std::string& name_utf8, const std::string& xml_utf8) {
    return with_root_folder([&](ITaskFolder& root) {
        const Text name(detail::to_wide(name_utf8));
        const Text xml(detail::to_wide(xml_utf8));
        const Text system(L"SYSTEM");
        // Borrows the BSTR that `system` owns: a VariantClear here would free it twice.
        VARIANT user;
        ::VariantInit(&user);
        user.vt = VT_BSTR;
        user.bstrVal = system.get();
        VARIANT none;
        ::VariantInit(&none);
        IRegisteredTask* task = nullptr;
        // Replaces a task of the same name, so no delete has to come first. The service account
        // logs on without a password.
        const HRESULT hr = root.RegisterTask(name.get(), xml.get(), TASK_CREATE_OR_UPDATE, user, none,
                                             TASK_LOGON_SERVICE_ACCOUNT, none, &task);
        release(task);
        return SUCCEEDED(hr);
    });
}

bool delete_task(const std::string& name_utf8) {
    return with_root_folder([&](ITaskFolder& root) {
        const Text name(detail::to_wide(name_utf8));
        const HRESULT hr = root.DeleteTask(name.get(), 0);
        // A task that is already gone counts as deleted, so a repeated call succeeds.
        return SUCCEEDED(hr) || hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    });
}

// False covers an unreachable scheduler as well as an absent task.
bool task_exists(const std::string& name_utf8) {
    return with_root_folder([&](ITaskFolder& root) {
        const Text name(detail::to_wide(name_utf8));
        IRegisteredTask* task = nullptr;
        const HRESULT hr = root.GetTask(name.get(), &task);
        release(task);
        return SUCCEEDED(hr);
    });
}

std::string task_definition(const std::string& name_utf8) {
    std::string definition;
    // The text leaves through the captured string; it stays empty when a step fails, and the
    // returned flag is not used.
    with_root_folder([&](ITaskFolder& root) {
        const Text name(detail::to_wide(name_utf8));
        IRegisteredTask* task = nullptr;
        BSTR xml = nullptr;
        if (SUCCEEDED(root.GetTask(name.get(), &task)) && SUCCEEDED(task->get_Xml(&xml)) && xml != nullptr)
            definition = detail::to_utf8(std::wstring_view(xml, ::SysStringLen(xml)));
        ::SysFreeString(xml);
        release(task);
        return true;
    });
    return definition;
}

} // namespace platform

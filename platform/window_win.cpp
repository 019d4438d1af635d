#include "platform.h"
#include "wide_text.h"

#include <windows.h>

namespace platform {

namespace {

HWND to_hwnd(NativeWindow window) {
    return reinterpret_cast<HWND>(window);
}

bool is_window(NativeWindow window) {
    return window != 0 && IsWindow(to_hwnd(window)) != FALSE;
}

} // namespace

std::optional<Rect> work_area() {
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
        return std::nullopt;
    // An empty area cannot hold the window; the caller falls back to the screen size.
    if (area.right <= area.left || area.bottom <= area.top)
        return std::nullopt;
    return Rect{area.left, area.top, area.right, area.bottom};
}

bool keyboard_cues_always() {
    BOOL always = FALSE;
    return SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &always, 0) && always;
}

NativeWindow outer_frame(NativeWindow window) {
    if (!is_window(window))
        return 0;
    // GA_ROOT climbs child windows only; GetParent would also return the owner of an owned
    // top-level window, which is a different window altogether.
    const HWND root = GetAncestor(to_hwnd(window), GA_ROOT);
    return reinterpret_cast<NativeWindow>(root != nullptr ? root : to_hwnd(window));
}

bool set_appwindow(NativeWindow frame) {
    if (!is_window(frame))
        return false;
    const HWND hwnd = to_hwnd(frame);
    // Both calls return 0 for a legitimately empty style too; only the last error tells a failure.
    SetLastError(ERROR_SUCCESS);
    const LONG style = GetWindowLongW(hwnd, GWL_EXSTYLE);
    if (style == 0 && GetLastError() != ERROR_SUCCESS)
        return false;
    const LONG wanted = (style & ~static_cast<LONG>(WS_EX_TOOLWINDOW)) | static_cast<LONG>(WS_EX_APPWINDOW);
    SetLastError(ERROR_SUCCESS);
    if (SetWindowLongW(hwnd, GWL_EXSTYLE, wanted) == 0 && GetLastError() != ERROR_SUCCESS)
        return false;
    return true;
}

bool set_window_icon(NativeWindow frame, const std::string& ico_path_utf8) {
    if (!is_window(frame))
        return false;
    const std::wstring path = detail::to_wide(ico_path_utf8);
    if (path.empty())
        return false;
    const HWND hwnd = to_hwnd(frame);
    // The window keeps using the icons for its whole life, so they are never destroyed here.
    const HANDLE big_icon = LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 64, 64, LR_LOADFROMFILE);
    const HANDLE small_icon = LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE);
    if (big_icon != nullptr)
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon));
    if (small_icon != nullptr)
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
    return big_icon != nullptr || small_icon != nullptr;
}

std::optional<Rect> window_rect(NativeWindow frame) {
    RECT rect{};
    if (!is_window(frame) || !GetWindowRect(to_hwnd(frame), &rect))
        return std::nullopt;
    return Rect{rect.left, rect.top, rect.right, rect.bottom};
}

std::optional<Rect> window_region_box(NativeWindow frame) {
    RECT box{};
    if (!is_window(frame))
        return std::nullopt;
    const int kind = GetWindowRgnBox(to_hwnd(frame), &box);
    if (kind == ERROR || kind == NULLREGION)
        return std::nullopt;
    return Rect{box.left, box.top, box.right, box.bottom};
}

bool is_resize_message(const void* message) {
    if (message == nullptr)
        return false;
    const MSG& msg = *static_cast<const MSG*>(message);
    // A minimized window keeps its region; its size comes back with the restore's own WM_SIZE.
    return (msg.message == WM_SIZE && msg.wParam != SIZE_MINIMIZED) || msg.message == WM_DPICHANGED;
}

bool round_corners(NativeWindow frame) {
    // The region is in the frame's own device pixels, so it is made from the size the system reports,
    // which already holds the display scale of the monitor the window is on.
    const std::optional<Rect> rect = window_rect(frame);
    if (!rect)
        return false;
    const HWND hwnd = to_hwnd(frame);
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0)
        return false;
    const int diameter = round_corner_diameter(width, height);
    const HRGN region = CreateRoundRectRgn(0, 0, width + 1, height + 1, diameter, diameter);
    if (region == nullptr)
        return false;
    // On success the system owns the region; on failure it is still ours to free.
    if (SetWindowRgn(hwnd, region, TRUE) == 0) {
        DeleteObject(region);
        return false;
    }
    return true;
}

bool minimize_window(NativeWindow frame) {
    if (!is_window(frame))
        return false;
    const HWND hwnd = to_hwnd(frame);
    // ShowWindow reports the previous visibility, not success; whether it is iconic now tells.
    ShowWindow(hwnd, SW_MINIMIZE);
    return IsIconic(hwnd) != FALSE;
}

} // namespace platform

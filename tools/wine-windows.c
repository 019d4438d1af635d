// A small Windows program for the Wine tests of the installer and the program: it reads what the pages
// show, the way a screen reader would, holds a file open the way another program would, and takes a
// kernel object's name first, the way any program of the user's can.
//   wine-windows.exe list        every visible top-level window with each of its controls, as one JSON
//                                document in UTF-8 (tests/e2e/harness/pages.py reads it):
//                                {"windows": [{"hwnd", "title", "class", "x", "y", "width", "height",
//                                  "enabled", "visible", "controls": [{"hwnd", "id", "class", "text",
//                                  "x", "y", "width", "height", "enabled", "visible", "checked"}]}]}
//                                places are screen pixels; "checked" is a button's check state (0, 1, 2)
//   wine-windows.exe hold FILE   opens FILE without sharing its deletion and keeps it open until ended
//   wine-windows.exe squat NAME mutex|refused
//                                makes NAME a mutex, or an event whose list refuses everyone, prints
//                                "squatting" and keeps it until ended
#include <windows.h>
// sddl.h needs windows.h first.
#include <sddl.h>

#include <shellapi.h>
#include <stdio.h>
#include <wchar.h>

static int first_window = 1;
static int first_control = 1;

// A JSON string of TEXT: UTF-8, with quotes, backslashes and control characters escaped.
static void put_string(const wchar_t* text) {
    putchar('"');
    for (const wchar_t* c = text; *c != 0; ++c) {
        if (*c == L'"' || *c == L'\\') {
            putchar('\\');
            putchar((char)*c);
        } else if (*c < 0x20) {
            printf("\\u%04x", (unsigned)*c);
        } else {
            char bytes[8];
            // A surrogate pair is converted as a whole.
            int units = (*c >= 0xD800 && *c <= 0xDBFF && c[1] >= 0xDC00 && c[1] <= 0xDFFF) ? 2 : 1;
            int n = WideCharToMultiByte(CP_UTF8, 0, c, units, bytes, sizeof bytes, NULL, NULL);
            fwrite(bytes, 1, (size_t)(n > 0 ? n : 0), stdout);
            c += units - 1;
        }
    }
    putchar('"');
}

static void put_common(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    wchar_t text[4096] = L"";
    wchar_t type[256] = L"";
    // WM_GETTEXT with a time bound: a control of another process answers through its thread.
    DWORD_PTR got = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, &got);
    GetClassNameW(window, type, 256);
    printf("\"hwnd\": \"%p\", \"class\": ", (void*)window);
    put_string(type);
    printf(", \"text\": ");
    put_string(text);
    printf(", \"x\": %ld, \"y\": %ld, \"width\": %ld, \"height\": %ld, \"enabled\": %s, \"visible\": %s", r.left, r.top,
           r.right - r.left, r.bottom - r.top, IsWindowEnabled(window) ? "true" : "false",
           IsWindowVisible(window) ? "true" : "false");
    if (wcscmp(type, L"Button") == 0) {
        DWORD_PTR state = 0;
        SendMessageTimeoutW(window, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state);
        printf(", \"checked\": %d", (int)state);
    }
}

static BOOL CALLBACK child(HWND window, LPARAM unused) {
    (void)unused;
    printf("%s\n    {\"id\": %d, ", first_control ? "" : ",", GetDlgCtrlID(window));
    first_control = 0;
    put_common(window);
    putchar('}');
    return TRUE;
}

static BOOL CALLBACK top(HWND window, LPARAM unused) {
    (void)unused;
    if (!IsWindowVisible(window))
        return TRUE;
    printf("%s\n  {", first_window ? "" : ",");
    first_window = 0;
    put_common(window);
    printf(", \"controls\": [");
    first_control = 1;
    EnumChildWindows(window, child, 0);
    printf("]}");
    return TRUE;
}

int main(void) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc >= 2 && wcscmp(argv[1], L"list") == 0) {
        printf("{\"windows\": [");
        EnumWindows(top, 0);
        printf("]}\n");
        return 0;
    }
    if (argc >= 3 && wcscmp(argv[1], L"hold") == 0) {
        HANDLE file = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        if (file == INVALID_HANDLE_VALUE)
            return 1;
        puts("held");
        fflush(stdout);
        Sleep(INFINITE);
    }
    if (argc >= 4 && wcscmp(argv[1], L"squat") == 0) {
        HANDLE object = NULL;
        if (wcscmp(argv[3], L"mutex") == 0) {
            object = CreateMutexW(NULL, FALSE, argv[2]);
        } else if (wcscmp(argv[3], L"refused") == 0) {
            PSECURITY_DESCRIPTOR descriptor = NULL;
            if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(D;;GA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                                      NULL))
                return 1;
            SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
            object = CreateEventW(&attributes, FALSE, FALSE, argv[2]);
        }
        if (object == NULL)
            return 1;
        puts("squatting");
        fflush(stdout);
        Sleep(INFINITE);
    }
    fputs("usage: wine-windows.exe list | hold FILE | squat NAME mutex|refused\n", stderr);
    return 2;
}

// A small Windows program for the Wine tests of the installer and the program: it reads what the pages
// show, the way a screen reader would, holds a file open the way another program would, and takes a
// kernel object's name first, the way any program of the user's can.
//   wine-windows.exe list        every visible top-level window, then each of its visible controls:
//                                "W hwnd x y w h title" and "C hwnd x y w h enabled class text", in UTF-8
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

static void put(const wchar_t* text) {
    char bytes[8192];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL);
    for (int i = 0; i + 1 < n; ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n')
            bytes[i] = ' ';
    }
    if (n > 0)
        fputs(bytes, stdout);
}

static void describe(HWND window, char kind) {
    RECT r;
    GetWindowRect(window, &r);
    wchar_t text[4096] = L"";
    wchar_t type[256] = L"";
    // WM_GETTEXT with a time bound: a control of another process answers through its thread.
    DWORD_PTR got = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, &got);
    GetClassNameW(window, type, 256);
    if (kind == 'W') {
        printf("W %p %ld %ld %ld %ld ", (void*)window, r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else {
        printf("C %p %ld %ld %ld %ld %d ", (void*)window, r.left, r.top, r.right - r.left, r.bottom - r.top,
               IsWindowEnabled(window) ? 1 : 0);
        put(type);
        putchar(' ');
    }
    put(text);
    putchar('\n');
}

static BOOL CALLBACK child(HWND window, LPARAM unused) {
    (void)unused;
    if (IsWindowVisible(window))
        describe(window, 'C');
    return TRUE;
}

static BOOL CALLBACK top(HWND window, LPARAM unused) {
    (void)unused;
    if (!IsWindowVisible(window))
        return TRUE;
    describe(window, 'W');
    EnumChildWindows(window, child, 0);
    return TRUE;
}

int main(void) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc >= 2 && wcscmp(argv[1], L"list") == 0) {
        EnumWindows(top, 0);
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

/* What a Windows screen reader's two roads, MSAA (oleacc) and UI Automation (uiautomationcore), read of the
   window when it runs under Wine. Run by hand; no test depends on it:
     x86_64-w64-mingw32-gcc -O1 -Wall -o wine_probe.exe tests/a11y/wine_probe.c -loleacc -lole32 -loleaut32 -luuid
     then, under flock /tmp/dustrova-wine.lock, in one prefix on one X display: start the deployed Dustrova.exe
     (dist's zip unpacked: with rights Qt loads plugins from the program's folder alone) through
     tools/wine-run.sh, and run wine_probe.exe the same way.
   Under Debian's Wine 8.0: Qt answers WM_GETOBJECT for UI Automation, and Wine's flat UI Automation core
   (UiaNodeFromHandle, UiaGetPropertyValue) reads the window's own node from Qt: name "Dustrova", control
   type Window (50032), framework "Qt". The COM client that screen readers and test tools drive
   (CUIAutomation) is not registered: REGDB_E_CLASSNOTREG. MSAA gets no answer from Qt 6 (it serves UI
   Automation alone) and sees only Wine's proxy of the top-level window, without children. */
#define COBJMACROS
#include <initguid.h>
#include <oleacc.h>
#include <windows.h>
/* The object id with which a client asks a window for its UI Automation provider, sent below as
   the lParam of WM_GETOBJECT. */
#define UiaRootObjectId (-25)
#include <stdio.h>

/* A null BSTR is a valid empty string, but %ls needs a real pointer. */
static void print_bstr(const char* what, BSTR s) {
    printf("%s=\"%ls\"", what, s ? s : L"(null)");
}

/* Prints one object and then its children, depth first. The remaining budget travels back through
   the return value, so siblings share one allowance: with 80 left, a childless child is called
   with 79 and returns 78. */
static int msaa_walk(IAccessible* acc, int depth, int budget) {
    long count = 0;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    /* Asks for the object itself; other numbers in this place would mean one of its simple
       children. */
    self.lVal = CHILDID_SELF;
    BSTR name = NULL;
    VARIANT role;
    VariantInit(&role);
    HRESULT hn = IAccessible_get_accName(acc, self, &name);
    HRESULT hr = IAccessible_get_accRole(acc, self, &role);
    IAccessible_get_accChildCount(acc, &count);
    /* The width of the empty string makes the indent, two spaces for each level. A role may also
       come as text, and -1 is printed then. */
    printf("%*sMSAA hr=%08lx/%08lx role=%ld ", depth * 2, "", (unsigned long)hn, (unsigned long)hr,
           role.vt == VT_I4 ? role.lVal : -1);
    print_bstr("name", name);
    printf(" children=%ld\n", count);
    SysFreeString(name);
    /* The root has depth 0, so objects at depth 7 are still printed but their children are not. */
    if (count <= 0 || depth > 6 || budget <= 0)
        return budget - 1;
    VARIANT* kids = calloc(count, sizeof(VARIANT));
    long got = 0;
    /* `got` may be smaller than `count`; only that many elements are filled. */
    if (SUCCEEDED(AccessibleChildren(acc, 0, count, kids, &got))) {
        for (long i = 0; i < got && budget > 0; ++i) {
            /* MSAA gives a child in one of two forms: an object with its own interface, or a mere
               number that has to be put to the parent. */
            if (kids[i].vt == VT_DISPATCH && kids[i].pdispVal) {
                IAccessible* child = NULL;
                if (SUCCEEDED(IDispatch_QueryInterface(kids[i].pdispVal, &IID_IAccessible, (void**)&child))) {
                    budget = msaa_walk(child, depth + 1, budget - 1);
                    /* Releases only the reference that QueryInterface added; the one inside the
                       variant goes with VariantClear. */
                    IAccessible_Release(child);
                }
            } else if (kids[i].vt == VT_I4) {
                BSTR n = NULL;
                /* A simple child has no interface, so its parent is asked with the child's number. */
                IAccessible_get_accName(acc, kids[i], &n);
                printf("%*sMSAA simple child %ld ", (depth + 1) * 2, "", kids[i].lVal);
                print_bstr("name", n);
                printf("\n");
                SysFreeString(n);
            }
            VariantClear(&kids[i]);
        }
    }
    free(kids);
    return budget;
}

int main(int argc, char** argv) {
    wchar_t title[256] = L"Dustrova";
    if (argc > 1)
        MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, title, 256);
    HWND hwnd = NULL;
    /* Waits up to about a minute, 600 rounds of 100 ms, so the probe may be started before the
       window is up. */
    for (int i = 0; i < 600 && !hwnd; ++i) {
        HWND w = NULL;
        /* Each call continues after the window passed in, and null starts from the first. The
           outer null limits the search to top-level windows. */
        while ((w = FindWindowExW(NULL, w, NULL, NULL)) != NULL) {
            wchar_t c[256];
            GetClassNameW(w, c, 256);
            /* Goes by the prefix of the class name, and skips hidden windows. */
            if (wcsncmp(c, L"Qt", 2) == 0 && IsWindowVisible(w)) {
                hwnd = w;
                break;
            }
        }
        if (!hwnd)
            Sleep(100);
    }
    {
        /* Lists the top-level windows before the result of the search is looked at, so a run that
           found no match still shows what was there. */
        HWND w = NULL;
        while ((w = FindWindowExW(NULL, w, NULL, NULL)) != NULL) {
            wchar_t c[256], t[256];
            GetClassNameW(w, c, 256);
            GetWindowTextW(w, t, 256);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            printf("top-level %p class \"%ls\" title \"%ls\" visible %d pid %lu\n", (void*)w, c, t, IsWindowVisible(w),
                   pid);
        }
    }
    if (!hwnd) {
        printf("no visible Qt window\n");
        return 2;
    }
    Sleep(2000); /* the start-up chain hides and shows the window once */
    wchar_t cls[256];
    GetClassNameW(hwnd, cls, 256);
    printf("window %p class %ls\n", (void*)hwnd, cls);
    DWORD_PTR res = 0;
    /* A plain SendMessage could wait forever on a window that does not respond. Here zero for
       `sent` means failure or timeout after five seconds, while zero for `answer` means that the
       window offered no object. */
    LRESULT ok = SendMessageTimeoutW(hwnd, WM_GETOBJECT, 0, (LPARAM)UiaRootObjectId, SMTO_ABORTIFHUNG, 5000, &res);
    printf("WM_GETOBJECT(UiaRootObjectId): sent=%ld answer=%lld\n", (long)ok, (long long)res);
    /* Cleared so that a failed second message does not show the first one's answer. */
    res = 0;
    ok = SendMessageTimeoutW(hwnd, WM_GETOBJECT, 0, (LPARAM)OBJID_CLIENT, SMTO_ABORTIFHUNG, 5000, &res);
    printf("WM_GETOBJECT(OBJID_CLIENT): sent=%ld answer=%lld\n", (long)ok, (long long)res);

    /* The MSAA calls and CoCreateInstance further down need COM on this thread. */
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    {
        /* Wine's UI Automation core, flat API: a node for the window, its name and control type. */
        HMODULE core = LoadLibraryW(L"uiautomationcore.dll");
        typedef HRESULT(WINAPI * node_t)(HWND, void**);
        typedef HRESULT(WINAPI * prop_t)(void*, int, VARIANT*);
        /* Looked up at run time, so the probe still starts and prints null pointers where the
           library or a function is absent. */
        node_t node_from_handle = core ? (node_t)GetProcAddress(core, "UiaNodeFromHandle") : NULL;
        prop_t get_prop = core ? (prop_t)GetProcAddress(core, "UiaGetPropertyValue") : NULL;
        printf("uiautomationcore: %p UiaNodeFromHandle %p UiaGetPropertyValue %p\n", (void*)core,
               (void*)node_from_handle, (void*)get_prop);
        if (node_from_handle && get_prop) {
            void* node = NULL;
            HRESULT h = node_from_handle(hwnd, &node);
            printf("UiaNodeFromHandle: hr=%08lx\n", (unsigned long)h);
            if (SUCCEEDED(h) && node) {
                VARIANT v;
                VariantInit(&v);
                /* The result's type depends on the property, so each print checks vt before it
                   reads the union. */
                h = get_prop(node, 30005 /* Name */, &v);
                printf("  Name hr=%08lx vt=%d %ls\n", (unsigned long)h, v.vt, v.vt == VT_BSTR ? v.bstrVal : L"");
                VariantInit(&v);
                h = get_prop(node, 30003 /* ControlType */, &v);
                printf("  ControlType hr=%08lx vt=%d %ld\n", (unsigned long)h, v.vt, v.vt == VT_I4 ? v.lVal : -1);
                VariantInit(&v);
                h = get_prop(node, 30007 /* AcceleratorKey */, &v);
                printf("  AcceleratorKey hr=%08lx vt=%d\n", (unsigned long)h, v.vt);
                VariantInit(&v);
                h = get_prop(node, 30024 /* FrameworkId */, &v);
                printf("  FrameworkId hr=%08lx vt=%d %ls\n", (unsigned long)h, v.vt, v.vt == VT_BSTR ? v.bstrVal : L"");
                /* Every descendant with its name and control type, in one UiaFind. */
                typedef struct {
                    int type;
                } cond_t;
                /* These structures are handed straight to the library, so the order and size of
                   the fields have to match its own declarations; the names do not matter. */
                typedef struct {
                    void* view;
                    int scope;
                    int* props;
                    int nprops;
                    int* pats;
                    int npats;
                    int mode;
                } cache_t;
                typedef struct {
                    int max_depth;
                    BOOL first;
                    BOOL exclude_root;
                    void* cond;
                } find_t;
                typedef HRESULT(WINAPI * uiafind_t)(void*, find_t*, cache_t*, SAFEARRAY**, SAFEARRAY**, SAFEARRAY**);
                uiafind_t uia_find = (uiafind_t)GetProcAddress(core, "UiaFind");
                printf("UiaFind %p\n", (void*)uia_find);
                if (uia_find) {
                    static cond_t yes = {0 /* ConditionType_True */};
                    /* The same ids as above, name first and then control type; the columns printed
                       below follow this order. */
                    int props[2] = {30005, 30003};
                    cache_t cache = {&yes, 1 /* TreeScope_Element */, props, 2, NULL, 0, 1 /* Full */};
                    /* No depth limit, all matches instead of the first, the window itself left
                       out, and a condition that every element meets. */
                    find_t params = {-1, FALSE, TRUE, &yes};
                    SAFEARRAY *data = NULL, *offsets = NULL, *trees = NULL;
                    h = uia_find(node, &params, &cache, &data, &offsets, &trees);
                    printf("UiaFind: hr=%08lx data=%p\n", (unsigned long)h, (void*)data);
                    if (SUCCEEDED(h) && data) {
                        /* Each upper bound starts below its lower one, so if the bounds cannot be
                           read the loops do not run. */
                        LONG lo1 = 0, hi1 = -1, lo2 = 0, hi2 = -1;
                        SafeArrayGetLBound(data, 1, &lo1);
                        SafeArrayGetUBound(data, 1, &hi1);
                        SafeArrayGetLBound(data, 2, &lo2);
                        SafeArrayGetUBound(data, 2, &hi2);
                        printf("  dims %u: [%ld..%ld] x [%ld..%ld]\n", SafeArrayGetDim(data), lo1, hi1, lo2, hi2);
                        /* Prints at most 80 rows, however many were found. */
                        for (LONG r = lo1; r <= hi1 && r < lo1 + 80; ++r) {
                            printf("  element %ld:", r);
                            /* The first column holds the node itself, so printing starts one
                               further on. */
                            for (LONG c = lo2 + 1; c <= hi2; ++c) {
                                /* The indices stand in the order of the dimensions whose bounds
                                   were read above: row, then column. */
                                LONG at[2] = {r, c};
                                VARIANT cell;
                                VariantInit(&cell);
                                if (SUCCEEDED(SafeArrayGetElement(data, at, &cell))) {
                                    if (cell.vt == VT_BSTR)
                                        printf(" \"%ls\"", cell.bstrVal);
                                    else if (cell.vt == VT_I4)
                                        printf(" %ld", cell.lVal);
                                    else
                                        printf(" vt%d", cell.vt);
                                }
                            }
                            printf("\n");
                        }
                    }
                }
            }
        }
    }
    IAccessible* acc = NULL;
    HRESULT hr = AccessibleObjectFromWindow(hwnd, (DWORD)OBJID_CLIENT, &IID_IAccessible, (void**)&acc);
    printf("AccessibleObjectFromWindow: hr=%08lx\n", (unsigned long)hr);
    if (SUCCEEDED(hr) && acc) {
        /* Starts at depth 0 with an allowance of 80 for the whole tree. */
        msaa_walk(acc, 0, 80);
        IAccessible_Release(acc);
    }

    /* MinGW's headers lack the UI Automation client interfaces: called by their vtable slots. */
    static const GUID clsid = {0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
    static const GUID iid = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
    /* C has no implicit object, so each of these types takes the interface pointer as its first
       parameter. */
    typedef HRESULT(WINAPI * from_handle_t)(void*, HWND, void**);
    typedef HRESULT(WINAPI * true_cond_t)(void*, void**);
    typedef HRESULT(WINAPI * find_all_t)(void*, int, void*, void**);
    typedef HRESULT(WINAPI * get_int_t)(void*, int*);
    typedef HRESULT(WINAPI * get_bstr_t)(void*, BSTR*);
    typedef HRESULT(WINAPI * get_el_t)(void*, int, void**);
/* An interface pointer leads to a pointer to its table of functions. Slots 0 to 2 belong to
   IUnknown, so slot 3 is the interface's first own method, and ElementFromHandle, the fourth, is
   in slot 6. A wrong number would call another function with the wrong arguments. */
#define SLOT(obj, i) ((*(void***)(obj))[i])
    void* uia = NULL;
    /* Where the class is not registered this fails, and the whole block below is skipped after the
       code is printed. */
    hr = CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &iid, &uia);
    printf("CoCreateInstance(CUIAutomation): hr=%08lx\n", (unsigned long)hr);
    if (SUCCEEDED(hr) && uia) {
        void* el = NULL;
        hr = ((from_handle_t)SLOT(uia, 6))(uia, hwnd, &el);
        printf("ElementFromHandle: hr=%08lx\n", (unsigned long)hr);
        if (SUCCEEDED(hr) && el) {
            BSTR name = NULL;
            int type = 0;
            /* Slot 23 reads the current name and slot 21 the current control type. Slot 21 of the
               automation object, used further down, is a different method that creates the
               condition matching everything. */
            HRESULT h1 = ((get_bstr_t)SLOT(el, 23))(el, &name);
            HRESULT h2 = ((get_int_t)SLOT(el, 21))(el, &type);
            printf("UIA root hr=%08lx/%08lx type=%d ", (unsigned long)h1, (unsigned long)h2, type);
            print_bstr("name", name);
            printf("\n");
            void* all = NULL;
            ((true_cond_t)SLOT(uia, 21))(uia, &all);
            void* found = NULL;
            hr = ((find_all_t)SLOT(el, 6))(el, 4 /* TreeScope_Descendants */, all, &found);
            /* Stays zero when the search fails, so the loop below does not touch a null array. */
            int n = 0;
            if (SUCCEEDED(hr) && found)
                ((get_int_t)SLOT(found, 3))(found, &n);
            printf("UIA FindAll(descendants): hr=%08lx count=%d\n", (unsigned long)hr, n);
            /* Slot 3 of the array gave its length and slot 4 fetches an element by index; at most
               80 are printed, though the count above is the full one. */
            for (int i = 0; i < n && i < 80; ++i) {
                void* e = NULL;
                ((get_el_t)SLOT(found, 4))(found, i, &e);
                BSTR nm = NULL;
                int t = 0;
                ((get_bstr_t)SLOT(e, 23))(e, &nm);
                ((get_int_t)SLOT(e, 21))(e, &t);
                printf("  UIA type=%d ", t);
                print_bstr("name", nm);
                printf("\n");
                SysFreeString(nm);
            }
        }
    }
    fflush(stdout);
    return 0;
}

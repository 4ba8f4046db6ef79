// SPDX-License-Identifier: MIT
// Reads back what Windows shows of a program's resources, as Explorer does:
//   VersionProbe.exe FILE
// prints "fixed=A.B.C.D" (the binary FILEVERSION), "product-fixed=A.B.C.D",
// one "Name=value" line for each string of the version resource's first
// translation, "icons=N" (icon groups) and the manifest after a line
// "manifest:". Exit code 1 when the file has no version resource.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Converts in two calls: the first only measures, the second fills a string of exactly that size.
// With length -1 the input must be null-terminated, and the measured size then counts the
// terminator too.
std::string utf8(const wchar_t* text, int length = -1)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    if (length < 0 && !result.empty())
        result.pop_back(); // the terminator
    return result;
}

// Each DWORD packs two 16-bit parts, the more significant one in its high word: high 0x00010002
// with low 0x00030004 prints 1.2.3.4.
void printVersion(const char* name, DWORD high, DWORD low)
{
    std::printf("%s=%u.%u.%u.%u\n", name, unsigned{HIWORD(high)}, unsigned{LOWORD(high)}, unsigned{HIWORD(low)},
                unsigned{LOWORD(low)});
}

// The wide spellings of RT_GROUP_ICON and RT_MANIFEST (resource types 14, 24).
const LPCWSTR groupIconType = MAKEINTRESOURCEW(14);
const LPCWSTR manifestType = MAKEINTRESOURCEW(24);

// The LONG_PTR carries the address of wmain's counter; returning TRUE keeps the enumeration going
// to the next group.
BOOL CALLBACK countGroup(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: VersionProbe FILE\n", stderr);
        return 2;
    }
    const wchar_t* file = argv[1];
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    std::string data(size, '\0');
    // A size of 0 already means failure, so the short circuit skips the read and GetLastError
    // still reports the size query.
    if (size == 0 || !GetFileVersionInfoW(file, 0, size, data.data())) {
        std::fprintf(stderr, "no version resource (error %lu)\n", GetLastError());
        return 1;
    }
    void* value = nullptr;
    UINT length = 0;
    // The pointers VerQueryValueW gives lie inside data, which must therefore outlive their use.
    if (VerQueryValueW(data.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        printVersion("fixed", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
        printVersion("product-fixed", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    }
    // Here length counts bytes: 4 is one language and code page pair, two WORDs.
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4) {
        std::fputs("no translation\n", stderr);
        return 1;
    }
    const auto* translation = static_cast<const WORD*>(value);
    wchar_t block[64];
    for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright",
                                L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
        // The pair 0x0409, 0x04b0 gives \StringFileInfo\040904b0\ProductName. The longest name,
        // OriginalFilename, makes 41 characters, so 64 leaves room for the terminator.
        swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], name);
        // A string the resource lacks is skipped without an error.
        if (VerQueryValueW(data.data(), block, &value, &length) && length > 0)
            std::printf("%s=%s\n", utf8(name).c_str(), utf8(static_cast<const wchar_t*>(value)).c_str());
    }

    // Mapped as data, the file runs none of its code and may be built for another architecture.
    HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load the resources (error %lu)\n", GetLastError());
        return 1;
    }
    int icons = 0;
    EnumResourceNamesW(module, groupIconType, countGroup, reinterpret_cast<LONG_PTR>(&icons));
    std::printf("icons=%d\n", icons);
    std::puts("manifest:");
    // Only a manifest with id 1 is looked for; without it nothing follows the heading and the exit
    // code is still 0.
    if (HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), manifestType)) {
        // Resource bytes carry no terminator, so the size decides how much is written.
        const DWORD bytes = SizeofResource(module, manifest);
        if (HGLOBAL loaded = LoadResource(module, manifest))
            std::fwrite(LockResource(loaded), 1, bytes, stdout);
    }
    // The locked manifest points into the mapping, so this comes after the write.
    FreeLibrary(module);
    return 0;
}

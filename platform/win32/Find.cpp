/*
 * Lists the entries of a folder that match a wildcard mask. _findfirst splits the mask into folder
 * and pattern, opens the folder and returns the address of a heap record as the handle; _findnext
 * goes on reading from there. Both leave the matching and the filling of the result to Fill.
 * Errors go to errno, and a handle once returned must be passed to _findclose exactly once.
 */
#include "win32/Find.h"

#include "win32/CodePage.h"
#include "win32/File.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace {

// folder is empty or ends in a slash, so Fill can append an entry's name directly.
struct FindState
{
    DIR* dir;
    std::string folder;
    std::string pattern;
};

bool Match(const char* pattern, const char* name)
{
    // "*.*" means every name, also one without a dot.
    if (strcmp(pattern, "*.*") == 0 || strcmp(pattern, "*") == 0)
        return true;
    for (; *pattern; ++pattern, ++name)
    {
        if (*pattern == '*')
        {
            // Lets the star swallow 0, 1, 2 or more characters until the rest fits, the empty tail
            // included.
            for (const char* rest = name;; ++rest)
            {
                if (Match(pattern + 1, rest))
                    return true;
                if (!*rest)
                    return false;
            }
        }
        if (!*name)
            return false;
        if (*pattern != '?' &&
            Cp1251ToLower(static_cast<unsigned char>(*pattern)) != Cp1251ToLower(static_cast<unsigned char>(*name)))
            return false;
    }
    // The whole name must be used up: "*.txt" does not match "a.txt.bak".
    return *name == 0;
}

// Passes over entries it cannot report, such as overlong names or links without a target, and
// leaves data untouched when none is left.
bool Fill(FindState* state, _finddata_t* data)
{
    while (dirent* e = readdir(state->dir))
    {
        if (!Match(state->pattern.c_str(), e->d_name))
            continue;
        size_t len = strlen(e->d_name);
        if (len >= sizeof data->name)
            continue;
        std::string full = state->folder + e->d_name;
        struct stat st;
        if (stat(full.c_str(), &st) != 0)
            continue;
        memset(data, 0, sizeof *data);
        memcpy(data->name, e->d_name, len + 1);
        data->attrib = S_ISDIR(st.st_mode) ? _A_SUBDIR : (st.st_mode & S_IWUSR) ? _A_NORMAL : _A_RDONLY;
        data->time_create = st.st_ctime;
        data->time_access = st.st_atime;
        data->time_write = st.st_mtime;
        data->size = S_ISDIR(st.st_mode) ? 0 : static_cast<unsigned long>(st.st_size);
        return true;
    }
    return false;
}

}  // namespace

intptr_t _findfirst(const char* mask, _finddata_t* data)
{
    if (!mask || !data)
    {
        errno = EINVAL;
        return -1;
    }
    std::string m = mask;
    for (char& c : m)
        if (c == '\\')
            c = '/';
    size_t slash = m.rfind('/');
    std::string folder = slash == std::string::npos ? "" : m.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? m : m.substr(slash + 1);
    std::string resolved = folder.empty() ? "" : ResolveSystemPath(folder.c_str());
    if (!resolved.empty() && resolved.back() != '/')
        resolved += '/';
    DIR* dir = opendir(resolved.empty() ? "." : resolved.c_str());
    if (!dir)
    {
        errno = ENOENT;
        return -1;
    }
    FindState* state = new FindState{dir, resolved, pattern};
    // With no match the record is freed here, so the caller has nothing to close.
    if (!Fill(state, data))
    {
        closedir(dir);
        delete state;
        errno = ENOENT;
        return -1;
    }
    return reinterpret_cast<intptr_t>(state);
}

int _findnext(intptr_t handle, _finddata_t* data)
{
    if (handle == -1 || !handle || !data)
    {
        errno = EINVAL;
        return -1;
    }
    // The end of the list does not release the handle.
    if (!Fill(reinterpret_cast<FindState*>(handle), data))
    {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

int _findclose(intptr_t handle)
{
    if (handle == -1 || !handle)
    {
        errno = EINVAL;
        return -1;
    }
    FindState* state = reinterpret_cast<FindState*>(handle);
    closedir(state->dir);
    delete state;
    return 0;
}

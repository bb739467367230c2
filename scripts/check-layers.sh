#!/usr/bin/env bash
# Layer check: check-layers.sh [ROOT]
# Fails (exit 1, one line per fault) when a folder of engine/, tools/ or game/
# includes a folder that the table in README.md's Layout section does not
# allow (quoted and angle-bracket includes alike), when a quoted include is
# not written from the repository root, when two folders include each other,
# when an SDL, X11 or POSIX header or call, or a header of an engine/os
# backend folder, appears above engine/os, when a GL header or call appears
# outside engine/os and engine/platform, or when a CMake target of a folder
# links a folder's library the table does not allow, or links GL outside
# those two folders. Exit 2 when the table is missing or leaves a folder out.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

faults=0
fault() {
    echo "$1"
    faults=$((faults + 1))
}

# Folder of a path: engine/X, tools/X or game; empty for anything else.
folder_of() {
    if [[ $1 =~ ^(engine/[^/]+|tools/[^/]+)/ ]]; then
        echo "${BASH_REMATCH[1]}"
    elif [[ $1 == game/* ]]; then
        echo game
    fi
}

mapfile -t folders < <(ls -d engine/*/ tools/*/ game/ 2>/dev/null | sed 's#/$##')
engine_folders=()
for f in "${folders[@]}"; do [[ $f == engine/* ]] && engine_folders+=("$f"); done

# The table: after the "folder  may include" heading line, one indented line
# per folder up to the first blank line. "-" allows nothing, "engine" every
# engine folder, a bare name the engine folder of that name.
declare -A allowed
in_table=0
while IFS= read -r line; do
    if ((!in_table)); then
        [[ $line =~ ^\ {4}folder\ +may\ include ]] && in_table=1
        continue
    fi
    [[ -z ${line//[[:space:]]/} ]] && break
    read -r folder deps <<<"$line"
    list=" "
    for d in $deps; do
        case $d in
            -) ;;
            engine) list+="${engine_folders[*]} " ;;
            */*) list+="$d " ;;
            *) list+="engine/$d " ;;
        esac
    done
    allowed[$folder]=$list
done <README.md
if ((!in_table)); then
    echo "check-layers: no layer table in README.md" >&2
    exit 2
fi
for f in "${folders[@]}"; do
    if [[ -z ${allowed[$f]+set} ]]; then
        echo "check-layers: $f is not in README.md's layer table" >&2
        exit 2
    fi
done

# Window-system and POSIX headers, and calls that only they declare.
bad_header='^(SDL[^/]*\.h|SDL2/.*|X11/.*|GL/glx[^/]*\.h|EGL/.*|wayland-.*|xcb/.*|unistd\.h|fcntl\.h|dirent\.h|pthread\.h|poll\.h|netdb\.h|dlfcn\.h|termios\.h|semaphore\.h|sched\.h|strings\.h|libgen\.h|glob\.h|spawn\.h|syslog\.h|pwd\.h|grp\.h|sys/.*|netinet/.*|arpa/.*)$'
posix_calls='pthread_[a-z_]+|clock_gettime|gettimeofday|nanosleep|usleep|getpid|fork|execv[a-z]*|execl[a-z]*|waitpid|popen|pclose|fileno|fdopen|setenv|unsetenv|mkstemp|realpath|readlink|opendir|readdir|closedir|dirfd|openat|fstat|fstatat|lstat|fcntl|flock|lseek|ftruncate|fsync|mmap|munmap|dlopen|dlsym|getaddrinfo|freeaddrinfo|inet_pton|inet_ntop|htons|ntohs|htonl|ntohl|setsockopt|getsockopt|getsockname|socketpair|sigaction|isatty|getuid'
global_calls='open|close|read|write|stat|unlink|rename|mkdir|rmdir|access|socket|bind|listen|accept|connect|send|recv|poll|select|sleep|chdir|getcwd|shutdown|pipe|dup2?|kill'
bad_call="\\bSDL_[A-Za-z0-9_]+|\\bglX[A-Z][A-Za-z0-9_]*|\\begl[A-Z][A-Za-z0-9_]*|\\bX[A-Z][a-z]+[A-Z][A-Za-z0-9_]*[[:space:]]*\\(|\\b($posix_calls)[[:space:]]*\\(|(^|[^A-Za-z0-9_>.:])::($global_calls)[[:space:]]*\\(|\\bO_(RDONLY|WRONLY|RDWR|CREAT|TRUNC|APPEND|EXCL|NONBLOCK|CLOEXEC|DIRECTORY|NOFOLLOW)\\b|\\bS_IS(REG|DIR|LNK)\\b|\\bAF_INET6?\\b|\\bSOCK_(STREAM|DGRAM)\\b|\\bSOL_SOCKET\\b|\\bIPPROTO_[A-Z]+"

# GL headers and calls: only engine/os makes the context and engine/platform
# draws with it.
gl_folders=" engine/os engine/platform "
gl_header='^(GL|GLES[0-9]*|OpenGL|KHR)/.*$'
gl_call='\bglu?[A-Z][A-Za-z0-9_]*[[:space:]]*\(|\bGLU?_[A-Z0-9_]+\b'
gl_library='^(OpenGL::.*|\$\{(GLU|OPENGL)_[A-Za-z_]*\}|GLU?|-lGLU?)$'

mapfile -t sources < <(find engine tools game -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inl' \) 2>/dev/null | sort)

declare -A edge
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]+)[">]'
for file in "${sources[@]}"; do
    from=$(folder_of "$file")
    [[ -n $from ]] || continue
    n=0
    while IFS= read -r line || [[ -n $line ]]; do
        n=$((n + 1))
        [[ $line =~ $include_re ]] || continue
        kind=${BASH_REMATCH[1]}
        target=${BASH_REMATCH[2]}
        to=$(folder_of "$target")
        # An angle-bracket include of the repository's own folders (the root
        # is on every include path) is checked like a quoted one.
        if [[ $kind == "<" && -z $to ]]; then
            if [[ $from != engine/os && $target =~ $bad_header ]]; then
                fault "$file:$n: <$target> above engine/os"
            fi
            if [[ $gl_folders != *" $from "* && $target =~ $gl_header ]]; then
                fault "$file:$n: GL header <$target> outside engine/os and engine/platform"
            fi
            continue
        fi
        if [[ -z $to ]]; then
            fault "$file:$n: \"$target\" is not written from the repository root"
            continue
        fi
        if [[ $from != engine/os && $target == engine/os/*/* ]]; then
            fault "$file:$n: $target is a backend header of engine/os"
        fi
        [[ $to == "$from" ]] && continue
        edge[$from' '$to]=1
        [[ ${allowed[$from]} == *" $to "* ]] || fault "$file:$n: $from must not include $to ($target)"
    done <"$file"
done

# Calls above engine/os, and GL outside its two folders; line comments
# left out.
for file in "${sources[@]}"; do
    from=$(folder_of "$file")
    [[ -n $from ]] || continue
    if [[ $from != engine/os ]]; then
        while IFS= read -r hit; do
            fault "$file:${hit%%:*}: window-system or POSIX name above engine/os: ${hit#*:}"
        done < <(sed 's#//.*##' "$file" | grep -nE "$bad_call")
    fi
    if [[ $gl_folders != *" $from "* ]]; then
        while IFS= read -r hit; do
            fault "$file:${hit%%:*}: GL name outside engine/os and engine/platform: ${hit#*:}"
        done < <(sed 's#//.*##' "$file" | grep -nE "$gl_call")
    fi
done

# CMake links. The top CMakeLists.txt and those of the folders are read for
# quill_library(NAME DIRS dir... DEPS dep...), add_library, add_executable
# and target_link_libraries. A target belongs to the folder whose
# CMakeLists.txt makes it, else to the folder of its first directory or
# source; an INTERFACE library belongs to none and stands for what it links.
declare -A target_folder target_deps
cmake_files=(CMakeLists.txt)
for f in "${folders[@]}"; do [[ -f $f/CMakeLists.txt ]] && cmake_files+=("$f/CMakeLists.txt"); done
for cm in "${cmake_files[@]}"; do
    here=$(dirname "$cm")
    here_folder=""
    [[ $here != . ]] && here_folder=$(folder_of "$here/")
    while IFS= read -r cmd; do
        [[ $cmd =~ ^([a-z_]+)\(([^\)]*)\) ]] || continue
        verb=${BASH_REMATCH[1]}
        read -r -a args <<<"${BASH_REMATCH[2]}"
        ((${#args[@]})) || continue
        name=${args[0]}
        [[ $name == \$* ]] && continue  # inside a function body
        case $verb in
            quill_library)
                mode="" folder=$here_folder deps=""
                for a in "${args[@]:1}"; do
                    case $a in
                        DIRS | DEPS) mode=$a ;;
                        *) if [[ $mode == DIRS && -z $folder ]]; then
                            folder=$(folder_of "$a/")
                        elif [[ $mode == DEPS ]]; then
                            deps+=" $a"
                        fi ;;
                    esac
                done
                target_folder[$name]=${folder:--}
                target_deps[$name]+="$deps"
                ;;
            add_library | add_executable)
                if [[ ${args[1]:-} == INTERFACE ]]; then
                    target_folder[$name]=""
                    continue
                fi
                folder=$here_folder
                for a in "${args[@]:1}"; do
                    [[ -n $folder ]] && break
                    a=${a#'${PROJECT_SOURCE_DIR}/'}
                    a=${a#'${CMAKE_CURRENT_SOURCE_DIR}/'}
                    folder=$(folder_of "$a")
                done
                target_folder[$name]=${folder:--}
                ;;
            target_link_libraries)
                for a in "${args[@]:1}"; do
                    case $a in PUBLIC | PRIVATE | INTERFACE) ;; *) target_deps[$name]+=" $a" ;; esac
                done
                ;;
        esac
    done < <(sed 's/#.*//' "$cm" | tr '\n' ' ' | grep -oE '\b(quill_library|add_library|add_executable|target_link_libraries)\([^)]*\)')
done

# What a target links directly, INTERFACE libraries opened up.
linked() {
    local d
    for d in ${target_deps[$1]:-}; do
        if [[ -n ${target_folder[$d]+set} && -z ${target_folder[$d]} ]]; then
            echo "$d"
            linked "$d"
        else
            echo "$d"
        fi
    done
}
for t in "${!target_folder[@]}"; do
    from=${target_folder[$t]}
    [[ -n $from && $from != - ]] || continue
    while IFS= read -r d; do
        [[ -n $d ]] || continue
        if [[ -n ${target_folder[$d]+set} ]]; then
            to=${target_folder[$d]}
            [[ -z $to || $to == - || $to == "$from" ]] && continue
            [[ ${allowed[$from]} == *" $to "* ]] ||
                fault "CMake: $t ($from) links $d ($to), which the layer table does not allow"
        elif [[ $gl_folders != *" $from "* && $d =~ $gl_library ]]; then
            fault "CMake: $t ($from) links $d: GL outside engine/os and engine/platform"
        fi
    done < <(linked "$t" | sort -u)
done

for e in "${!edge[@]}"; do
    read -r a b <<<"$e"
    if [[ $a < $b && -n ${edge[$b' '$a]+set} ]]; then
        fault "$a <-> $b: the folders include each other"
    fi
done

if ((faults)); then
    echo "check-layers: $faults fault(s); the allowed includes and links are in README.md's Layout section" >&2
    exit 1
fi
echo "check-layers: ok (${#folders[@]} folders)"

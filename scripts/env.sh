# Puts the package's programs on PATH for the shell that sources it:
#   source scripts/env.sh
# Builds them first (release build in build-release/, configured on first
# use; installs what the build needs when nothing is configured yet). With
# QX_BUILD_DIR set to a build folder that holds the programs already (such
# as build-asan after scripts/test.sh), that folder is used as it is.
# Also sets QX_SOURCE to the source folder, where examples/ lies.
# Sourced, it leaves the shell's own options alone; it answers 1 when the
# build fails.

qx_env() {
    local source build bin program
    source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd) || return 1
    if [ -n "${QX_BUILD_DIR:-}" ]; then
        build=$(cd "$source" && cd "$QX_BUILD_DIR" 2>/dev/null && pwd) || {
            echo "env.sh: no build folder $QX_BUILD_DIR" >&2
            return 1
        }
    else
        build=$source/build-release
        if [ ! -f "$build/build.ninja" ]; then
            "$source/scripts/deps.sh" || return 1
            cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || return 1
        fi
        echo "env.sh: building the programs in $build" >&2
        cmake --build "$build" -j "${QX_JOBS:-$(nproc)}" --target qxprint qxui qxmachine simprinter \
            Morcle_QX_x64 denvik wendari QXDRV QXDRV1 KPXAPI32 || return 1
    fi
    bin=$build/bin
    for program in qxprint qxui qxmachine simprinter Morcle_QX_x64 denvik wendari; do
        [ -x "$bin/$program" ] || {
            echo "env.sh: $bin has no $program" >&2
            return 1
        }
    done
    case ":$PATH:" in
        *":$bin:"*) ;;
        *) PATH=$bin:$PATH ;;
    esac
    export PATH
    export QX_SOURCE=$source
    echo "env.sh: programs of $bin on PATH; QX_SOURCE=$source" >&2
}

# The status of the last command is the status of `source`.
if qx_env; then unset -f qx_env; else unset -f qx_env; false; fi

#!/bin/sh
# Prints 32 when this machine can run 32-bit x86 programs, else 64.
# The probe runs a minimal static 32-bit program (an ELF file that only
# exits), so it needs no 32-bit libraries installed.
# KIT_ARCH=32 or KIT_ARCH=64 in the environment overrides the probe; it is
# for developers who want to check the other build on one machine.
case "${KIT_ARCH:-}" in
    32|64) echo "$KIT_ARCH"; exit 0 ;;
    '') ;;
    *) echo "probe-arch: KIT_ARCH must be 32 or 64, not '$KIT_ARCH'" >&2; exit 2 ;;
esac
# Made in the current folder: /tmp may be mounted without the right to run programs.
f=$(mktemp ./.kit-probe32.XXXXXX 2>/dev/null || mktemp "${TMPDIR:-/tmp}/kit-probe32.XXXXXX") || exit 2
# ELF header, one loadable segment, and: xor ebx,ebx; mov eax,1; int 0x80
printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000\000\000\000\000\000\000\000\000\064\000\040\000\001\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010\135\000\000\000\135\000\000\000\005\000\000\000\000\020\000\000\061\333\270\001\000\000\000\315\200' > "$f"
chmod +x "$f"
if "$f" 2>/dev/null; then arch=32; else arch=64; fi
rm -f "$f"
echo "$arch"

#!/bin/sh
# Checks the archive, executable, database, disk-image and system definitions
# against sample files: each line below names the type the first candidate
# must carry (a substring) and a glob of samples. The samples come from Debian
# packages (apt-get download, dpkg-deb -x into $X) or were made with the real
# tools from those packages (into $M; a few copied from other helpers' downloads
# into $M/borrowed); they are not committed.
#   defs/check/defsb.sh [quarvex-id] [defs.qpk]
ID=${1:-build-defsb/bin/quarvex-id}
PKG=${2:-build-defsb/bin/defs.qpk}
X=${X:-/tmp/samples/x}
M=${M:-/tmp/samples/made}
GO=$X/usr/share/go-1.19/src
pass=0 fail=0
check() {
    want=$1; shift
    for f in "$@"; do
        [ -f "$f" ] || { echo "MISSING  $f"; continue; }
        got=$("$ID" --defs "$PKG" -n 1 "$f" | sed -n '2s/^ *[0-9.]*% ([^)]*) //p')
        case "$got" in
        *"$want"*) pass=$((pass + 1)) ;;
        *) fail=$((fail + 1)); echo "FAIL  $f: want '$want', got '$got'" ;;
        esac
    done
}
first() { ls -d $1 2>/dev/null | head -n ${2:-3}; }

# compressors and archives
check "LZ4 compressed data (frame" $M/src.tar.lz4
check "LZ4 compressed data (legacy" $M/src.legacy.lz4
check "LZMA compressed data" $M/src.tar.lzma
check "Lzip" $M/src.tar.lz
check "Lzop" $M/src.tar.lzo
check "Unix compress" $M/src.tar.Z
check "cpio archive (SVR4 new ASCII)" $M/newc.cpio
check "cpio archive (SVR4 new ASCII with CRC)" $M/crc.cpio
check "cpio archive (portable ASCII" $M/odc.cpio
check "cpio archive (old binary" $M/bin.cpio
check "Microsoft Cabinet" $M/src.cab $M/srcz.cab
check "ARJ" $M/src.arj
check "Squashfs" $M/sq.img $M/sqxz.img
check "EROFS" $M/erofs.img
check "Debian binary package" $(first "/tmp/samples/*.deb" 5)
check "RPM package (binary)" /tmp/samples/rpm/RPMS/noarch/qvxtest-1.0-1.noarch.rpm
check "RPM package (source)" /tmp/samples/rpm/SRPMS/qvxtest-1.0-1.src.rpm
check "Static library" $(first "/usr/lib/x86_64-linux-gnu/*.a" 5)
check "Python wheel" /usr/share/python-wheels/*.whl
check "Java web application archive" $M/t.war
check "Manual page (troff), gzip-compressed" $(first "/usr/share/man/man1/*.gz" 5)
check "GNU Info document, gzip-compressed" $(first "/usr/share/info/*.info.gz" 3)
check "Makeself self-extracting archive" $M/t.run
check "Python zip application" $M/t.pyz
check "Self-extracting ZIP archive (Windows)" $M/sfx.exe
check "npm package" $M/npmpkg/qvx-test-1.0.0.tgz
check "cpio archive, gzip-compressed" $M/initrd.cpio.gz
check "pcap capture file, gzip-compressed" $M/t.pcap.gz
check "Java enterprise application archive" $M/t.ear
check "Android library archive" $M/t.aar
check "Java archive" $(first "/usr/share/java/*.jar" 3)
# executables
check "ELF 64-bit LSB shared object, x86-64" $(first "/usr/lib/x86_64-linux-gnu/libz.so.*" 1) $(first "/usr/lib/x86_64-linux-gnu/libm.so.*" 1)
check "ELF 64-bit LSB PIE executable, x86-64" /usr/bin/ls /usr/bin/cp
check "ELF 64-bit LSB relocatable, x86-64" $GO/debug/elf/testdata/go-relocation-test-gcc441-x86-64.obj
check "ELF 32-bit LSB relocatable, Intel 80386" $GO/debug/elf/testdata/go-relocation-test-gcc441-x86.obj
check "ELF 64-bit LSB relocatable, ARM aarch64" $GO/debug/elf/testdata/go-relocation-test-gcc482-aarch64.obj
check "ELF 64-bit LSB relocatable, PowerPC64 little-endian" $GO/debug/elf/testdata/go-relocation-test-gcc482-ppc64le.obj
check "ELF 64-bit MSB relocatable, IBM S/390x" $GO/debug/elf/testdata/go-relocation-test-gcc531-s390x.obj
check "ELF 64-bit LSB relocatable, RISC-V 64" $GO/debug/elf/testdata/go-relocation-test-gcc720-riscv64.obj
check "ELF 32-bit LSB relocatable, ARM" $GO/debug/elf/testdata/go-relocation-test-gcc492-arm.obj
check "ELF 64-bit LSB relocatable, MIPS64" $GO/debug/elf/testdata/go-relocation-test-gcc493-mips64le.obj
check "ELF relocatable object (MSB)" $GO/debug/elf/testdata/go-relocation-test-gcc620-sparc64.obj $GO/debug/elf/testdata/go-relocation-test-gcc540-mips.obj
check "ELF executable for FreeBSD" $GO/debug/elf/testdata/gcc-386-freebsd-exec
check "ELF 64-bit LSB executable, x86-64" $GO/debug/elf/testdata/gcc-amd64-linux-exec
check "Mach-O 64-bit executable" /tmp/samples/macho/gcc-amd64-darwin-exec /tmp/samples/macho/clang-amd64-darwin-exec-with-rpath
check "Mach-O 32-bit executable" /tmp/samples/macho/gcc-386-darwin-exec
check "Mach-O 64-bit object" /tmp/samples/macho/clang-amd64-darwin.obj
check "Mach-O 32-bit object" /tmp/samples/macho/clang-386-darwin.obj
check "Mach-O 64-bit debug symbols" /tmp/samples/macho/gcc-amd64-darwin-exec-debug
check "Mach-O universal binary" /tmp/samples/macho/fat-gcc-386-amd64-darwin-exec
check "PE32 executable (console), Intel 80386" $GO/debug/pe/testdata/gcc-386-mingw-exec
check "PE32+ executable (console), x86-64" $GO/debug/pe/testdata/gcc-amd64-mingw-exec
check "PE32 DLL, Intel 80386" $X/usr/share/nsis/Plugins/x86-ansi/System.dll $X/usr/share/nsis/Plugins/x86-ansi/Dialer.dll
check "PE32+ DLL, x86-64" $X/usr/share/nsis/Plugins/amd64-unicode/System.dll
check "PE32 executable (GUI), Intel 80386" $X/usr/share/nsis/Stubs/zlib-x86-unicode $X/usr/share/nsis/Stubs/lzma_solid-x86-unicode
check "EFI application" $X/usr/lib/systemd/boot/efi/systemd-bootx64.efi $X/usr/lib/systemd/boot/efi/linuxx64.efi.stub
check "EFI application" $GO/debug/pe/testdata/vmlinuz-4.15.0-47-generic
check ".NET assembly (library)" $X/usr/lib/mono/4.5/mscorlib.dll $X/usr/lib/mono/4.5/System.Xml.dll
check "Lua 5.4 bytecode" $M/t54.luac
check "Lua 5.1 bytecode" $M/t51.luac
check "Python 3.11 byte-compiled" $(first "/usr/lib/python3.11/__pycache__/*.pyc" 3)
check "Lua 5.2 bytecode" $M/t52.luac
check "Lua 5.3 bytecode" $M/t53.luac
check "Python 2.7 byte-compiled" $(first "/root/.pyenv/versions/2.7.*/lib/python2.7/*.pyc" 2)
check "Python 3.6 byte-compiled" $(first "/root/.pyenv/versions/3.6.*/lib/python3.6/__pycache__/*.cpython-36.pyc" 2)
check "Python 3.7 byte-compiled" $(first "/root/.pyenv/versions/3.7.*/lib/python3.7/__pycache__/*.cpython-37.pyc" 2)
check "Python 3.8 byte-compiled" $(first "/root/.pyenv/versions/3.8.*/lib/python3.8/__pycache__/*.cpython-38.pyc" 2)
check "Python 3.9 byte-compiled" $(first "/root/.pyenv/versions/3.9.*/lib/python3.9/__pycache__/*.cpython-39.pyc" 2)
check "Python 3.10 byte-compiled" $(first "/root/.pyenv/versions/3.10.*/lib/python3.10/__pycache__/*.cpython-310.pyc" 2)
check "Python 3.12 byte-compiled" $(first "/root/.pyenv/versions/3.12.*/lib/python3.12/__pycache__/*.cpython-312.pyc" 2)
check "Python 3.13 byte-compiled" $(first "/root/.pyenv/versions/3.13.*/lib/python3.13/__pycache__/*.cpython-313.pyc" 2)
check "Erlang BEAM" $(first "$X/usr/lib/erlang/lib/*/ebin/*.beam" 3)
check "Emacs Lisp byte-compiled" $(first "$X/usr/share/emacs/*/lisp/*.elc" 3)
check "LLVM bitcode" $(first "$X/usr/lib/clc/*.bc" 2)
check "OCaml bytecode library" $(first "$X/usr/lib/ocaml/*.cma" 2)
check "OCaml compiled interface" $(first "$X/usr/lib/ocaml/*.cmi" 2)
check "OCaml native object information" $(first "$X/usr/lib/ocaml/*.cmx" 2)
check "LLVM raw profile" $M/misc/a.profraw
check "LLVM profile data" $M/misc/a.profdata
check "eBPF object file" $M/misc/b.bpf.o
check "ELF core dump (LSB)" $M/misc/core
check "Java serialized object stream" $M/misc/t.ser
check "Java Flight Recorder" $M/misc/t.jfr
check "Java HPROF heap dump" $M/misc/t.hprof
check "Java runtime image (jimage)" /usr/lib/jvm/java-17-openjdk-amd64/lib/modules
check "Vim spell file" /usr/share/vim/vim90/spell/en.ascii.spl
check "Plan 9 executable (Intel 386)" $GO/debug/plan9obj/testdata/386-plan9-exec
check "Plan 9 executable (AMD64)" $GO/debug/plan9obj/testdata/amd64-plan9-exec
check "XCOFF executable (32-bit" $GO/internal/xcoff/testdata/gcc-ppc32-aix-dwarf2-exec
check "XCOFF executable (64-bit" $GO/internal/xcoff/testdata/gcc-ppc64-aix-dwarf2-exec
check "AIX big archive" $GO/internal/xcoff/testdata/bigar-ppc64
check "Microsoft COFF object (x86-64)" $GO/runtime/race/race_windows_amd64.syso
check "Go package archive" $GO/go/internal/gcimporter/testdata/versions/test_go1.11_6b.a
check "ELF 32-bit LSB executable, Intel 80386" $GO/runtime/pprof/testdata/test32
check "ELF executable (MSB)" $GO/runtime/pprof/testdata/test32be
check "ELF 32-bit LSB relocatable, MIPS little-endian" $GO/debug/elf/testdata/go-relocation-test-gcc492-mipsle.obj
check "ELF object, gzip-compressed" $GO/debug/elf/testdata/hello-world-core.gz
check "Microsoft COFF object (Intel 80386)" $GO/debug/pe/testdata/gcc-386-mingw-obj
check "Microsoft COFF object (ARM64)" $GO/cmd/link/testdata/pe-llvm/rsrc_arm64.syso
check "PE32+ executable (GUI), x86-64" $X/usr/share/nsis/Stubs/zlib-amd64-unicode
check "JSON data, gzip-compressed" $GO/encoding/json/testdata/code.json.gz
check "GNU Guile compiled object" $M/borrowed/goops.go
check "Khronos SPIR-V binary module" $M/borrowed/texture_vert.spv $X/usr/lib/clc/spirv64-mesa3d-.spv
check "Microsoft COFF object (ARMv7 Thumb)" $GO/cmd/link/testdata/pe-llvm/rsrc_arm.syso
check "GNU gettext message catalog (little-endian)" $M/borrowed/nvim.mo
check "Emacs Lisp source, gzip-compressed" $M/borrowed/abbrev.el.gz
check "Manual page (troff), gzip-compressed" $M/borrowed/vt_otp.3tcl.gz
check "Manual page (troff, mdoc), gzip-compressed" $M/borrowed/mdoc.gz
check "Debian changelog, gzip-compressed" $(first "/usr/share/doc/*/changelog.Debian.gz" 3)
check "Linux kernel image (x86 bzImage)" /tmp/samples/k/kx/boot/vmlinuz-*
check "Linux kernel module" $(first "/tmp/samples/k/kx/lib/modules/*/kernel/net/*/*.ko" 6)
check "EFI application" /tmp/samples/mt/boot/memtest86+x64.efi
check "Go executable (ELF)" /usr/lib/google-cloud-sdk/bin/kubectl /usr/local/bin/docker
# databases
check "Berkeley DB (B-tree, little-endian)" $M/bt.db
check "Berkeley DB (hash, little-endian)" $M/h.db
check "LMDB" $M/lmdbdir/data.mdb
check "GNU dbm" $M/t.gdbm
check "SQLite write-ahead log" $M/copy.db-wal
check "dBASE III table" $M/s1.dbf $M/s2.dbf
# disks
check "ISO 9660" $M/cd.iso
check "ext2/ext3/ext4" $M/ext2.img
check "ext4" $M/ext4.img
check "FAT12" $M/fat12.img
check "FAT16" $M/fat16.img
check "FAT32" $M/fat32.img
check "NTFS" $M/ntfs.img
check "exFAT" $M/exfat.img
check "GUID partition table" $M/gpt.img
check "DOS/MBR partition table" $M/mbr.img
check "LUKS encrypted volume (version 1)" $M/luks1.img
check "LUKS encrypted volume (version 2)" $M/luks.img
check "Linux swap" $M/swap.img
check "XFS" $M/xfs.img
check "F2FS" $M/f2fs.img
check "QCOW version 1" $M/disk.qcow
check "QCOW2 version 3" $M/disk.qcow2
check "QED" $M/disk.qed
check "QCOW2 version 2" $M/disk-v2.qcow2
check "VMware virtual disk" $M/disk-so.vmdk
check "VMware virtual disk" $M/disk.vmdk
check "VirtualBox disk image" $M/disk.vdi
check "VHD, dynamic" $M/disk.vpc
check "VHD, fixed" $M/disk-fixed.vhd
check "VHDX" $M/disk.vhdx
check "Parallels" $M/disk.parallels
# system files
check "Compiled terminfo entry" /lib/terminfo/x/xterm /lib/terminfo/v/vt100 /lib/terminfo/l/linux
check "Time zone information" /usr/share/zoneinfo/UTC /usr/share/zoneinfo/Europe/Berlin
check "GNU gettext message catalog (little-endian)" $(first "/usr/share/locale/*/LC_MESSAGES/*.mo" 3)
check "Qt translation file" $(first "/usr/share/qt6/translations/*.qm" 3)
check "GResource" /usr/share/gtk-3.0/emoji/de.gresource
check "GSettings schemas" /usr/share/glib-2.0/schemas/gschemas.compiled
check "Fontconfig cache" $(first "/var/cache/fontconfig/*" 3)
check "glibc dynamic linker cache" /etc/ld.so.cache
check "glibc compiled locale data (LC_CTYPE)" /usr/lib/locale/C.utf8/LC_CTYPE
check "glibc compiled locale data (LC_COLLATE)" /usr/lib/locale/C.utf8/LC_COLLATE
check "glibc compiled locale data (LC_TIME)" /usr/lib/locale/C.utf8/LC_TIME
check "glibc compiled locale data (LC_MESSAGES)" /usr/lib/locale/C.utf8/LC_MESSAGES/SYS_LC_MESSAGES
check "Python 3.11 byte-compiled" /root/.pyenv/versions/3.11.7/lib/python3.11/site-packages/moto/networkmanager/__pycache__/urls.cpython-311.pyc
check "glibc ldconfig auxiliary cache" /var/cache/ldconfig/aux-cache
check "shared-mime-info cache" /usr/share/mime/mime.cache
check "GTK icon theme cache" /usr/share/icons/hicolor/icon-theme.cache
check "systemd message catalog" /var/lib/systemd/catalog/database
check "Java class data sharing archive" /usr/lib/jvm/java-17-openjdk-amd64/lib/server/classes.jsa
check "Java time-zone database" /usr/lib/jvm/java-17-openjdk-amd64/lib/tzdb.dat
check "Java key store" /etc/ssl/certs/java/cacerts
check "glibc gconv module cache" /usr/lib/x86_64-linux-gnu/gconv/gconv-modules.cache
check "ICC" $(first "$X/usr/share/color/icc/*.icc" 4)
check "Flattened device tree" $M/t.dtb
check "U-Boot legacy image" $M/t.uimg
check "OpenPGP public key (binary)" $M/rsa.gpg
check "OpenPGP public key (binary, Ed25519" /usr/share/keyrings/debian-archive-bookworm-stable.gpg
check "OpenPGP public key (binary, one-byte length)" /usr/share/keyrings/debian-archive-removed-keys.gpg
check "OpenPGP public key (binary, Ed25519" $M/ed.gpg
check "OpenPGP secret key" $M/sec.gpg
check "OpenPGP signature (binary, detached)" $M/t.sig
check "OpenPGP signature (binary, detached, EdDSA)" $M/ted.sig
check "OpenPGP signed message" $M/t.signed
check "OpenPGP encrypted message (public-key)" $M/t.gpg
check "OpenPGP encrypted message (public-key, ECDH)" $M/ted.gpg
check "OpenPGP encrypted message (symmetric)" $M/tsym.gpg
check "GnuPG keybox" $M/pubring.kbx
check "GnuPG trust database" $M/trustdb.gpg
check "X.509 certificate (DER)" $M/cert.der $M/self.der
check "PKCS#10" $M/req.der
check "PKCS#8 private key (DER, RSA)" $M/k8.der
check "PKCS#8 private key (DER, EC)" $M/ec8.der
check "PKCS#8 encrypted" $M/k8enc.der
check "PKCS#1 RSA private key" $M/k1.der
check "RSA public key (DER" $M/pub.der
check "PKCS#12" $M/t.p12 $M/tleg.p12
check "PKCS#7 / CMS signed data" $M/t.p7b $M/t.p7s
check "PKCS#7 / CMS enveloped" $M/t.p7m
check "OpenSSL encrypted" $M/t.enc

check "Windows Imaging Format" $M/t.wim
check "romfs" $M/t.romfs
check "JFS" $M/jfs.img
check "UBIFS" $M/t.ubifs
check "El Torito" $M/boot.iso
check "UDF bridge" $M/udf.iso
check "dm-verity" $M/vhash.img
check "Samba trivial database" $M/t2.tdb
check "Tokyo Cabinet" $M/t.tch
check "Kyoto Cabinet" $M/t.kch
check "RRDtool" $M/t.rrd
check "WebAssembly" $M/t.wasm
check "LuaJIT bytecode" $M/tjit.luac
check "Python pickle (protocol 2)" $M/p2.pkl
check "Python pickle (protocol 4/5)" $M/p4.pkl $M/p5.pkl
check "Perl Storable" $M/t.storable
check "Java key store" $M/t.jks
check "Java JCE key store" $M/t.jceks
check "GNU gcov data" $M/gc/m.gcda
check "GNU gcov notes" $M/gc/m.gcno
check "GNU gprof" $M/gc/gmon.out
check "pcap capture file (little-endian, microseconds)" $M/t.pcap
check "pcap capture file (little-endian, nanoseconds)" $M/tn.pcap
check "UDF file system image" $M/udf.img
check "ZPAQ" $M/t.zpaq
check "LRZIP" $M/t.lrz
check "RZIP" $M/t.rz
check "MS-DOS COMPRESS.EXE data (SZDD)" $M/mc.tar_
check "bzip3" $M/t.bz3
check "UBI image" $M/t.ubi
check "Android boot image" $M/boot.img
check "Zstandard skippable frame" $M/t.pzst
check "Redis database dump" $M/redis/dump.rdb
check "pcapng capture file (little-endian)" $M/t.pcapng
check "systemd journal" $M/t.journal
check "Mercurial bundle (version 2)" $M/t.hg
check "Mercurial bundle (version 1)" $M/t1.hg
check "EnCase evidence file" $M/ewfout.E01
# version control, Apple, misc data
check "Doom WAD (internal)" $X/usr/share/games/doom/freedoom1.wad $X/usr/share/games/doom/freedoom2.wad
check "ICC colour profile (version 4)" $X/usr/share/color/icc/colord/CIE-RGB.icc $X/usr/share/color/icc/colord/NTSC-RGB.icc
check "ELF 32-bit LSB shared object, Intel 80386" $(first "/usr/lib32/gconv/IBM10*.so" 2)
check ".NET assembly (executable)" $X/usr/lib/mono/4.5/mcs.exe
check "Linux ext3 file system" $M/ext3.img
check "Git bundle (version 3)" $M/main-v3.bundle
check "Git reverse index" $(first "/tmp/samples/clone.git/objects/pack/*.rev" 1)
check "Git index (staging area)" /work/main/.git/index
check "Git pack file" $(first "/tmp/samples/clone.git/objects/pack/*.pack" 1)
check "Git pack index (version 2)" $(first "/tmp/samples/clone.git/objects/pack/*.idx" 1)
check "Git multi-pack index" /tmp/samples/clone.git/objects/pack/multi-pack-index
check "Git commit-graph" /tmp/samples/clone.git/objects/info/commit-graph
check "Git bundle (version 2)" $M/main.bundle
check "Apple binary property list" $M/t.bplist
check "BitTorrent metainfo" $M/t.torrent

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]

#!/usr/bin/env python3
"""Reads the application manifest out of a built executable, as resource
type 24 (RT_MANIFEST), id 1, straight from the file's resource directory
(no Windows loader involved), parses it as XML and checks what it says.

  check-manifest.py <exe> --level <level> --version <a.b.c.d> [--window]

--window: the manifest of a program with a window of its own: per-monitor
DPI awareness (version 2) falling back to the system's, and no visual
styles. Without it, no DPI setting at all.
Prints what it found; exits 1 with the reason on the first fault."""
import argparse
import struct
import sys
import xml.etree.ElementTree as ET

RT_MANIFEST = 24
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPAT = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


class Fault(Exception):
    pass


def resources(image, type_id):
    """{name id: [(language, bytes)]} of one resource type."""
    if image[:2] != b"MZ":
        raise Fault("not an executable")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise Fault("no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", image, directories + 2 * 8)
    if not rsrc_size:
        raise Fault("no resources at all")

    def offset(rva):
        for i in range(sections):
            s = optional + optional_size + 40 * i
            vsize, va, raw_size, raw = struct.unpack_from("<IIII", image, s + 8)
            if va <= rva < va + max(vsize, raw_size):
                return raw + rva - va
        raise Fault(f"RVA {rva:#x} lies in no section")

    base = offset(rsrc_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", image, base + directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", image, base + directory + 16 + 8 * i)
            yield name, target

    found = {}
    for t, types in entries(0):
        if t != type_id or not types & 0x80000000:
            continue
        for name, languages in entries(types & 0x7FFFFFFF):
            if name & 0x80000000:
                name = "named"  # a manifest named by text is one the loader never reads
            for language, leaf in entries(languages & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", image, base + leaf)
                data = image[offset(rva):offset(rva) + size]
                found.setdefault(name, []).append((language, data))
    return found


def text(element):
    return "" if element is None or element.text is None else element.text.strip()


def check(exe, level, version, window):
    with open(exe, "rb") as f:
        image = f.read()
    manifests = resources(image, RT_MANIFEST)
    if not manifests:
        raise Fault("no manifest resource (type 24)")
    if list(manifests) != [1] or len(manifests[1]) != 1:
        raise Fault(f"expected exactly one manifest, id 1, in one language; found {manifests!r}")
    data = manifests[1][0][1]
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        raise Fault(f"the manifest is not XML: {e}")
    print(f"manifest: {len(data)} bytes of XML")
    if root.tag != f"{{{ASM_V1}}}assembly" or root.get("manifestVersion") != "1.0":
        raise Fault(f"root is {root.tag} version {root.get('manifestVersion')}, not an asm.v1 assembly 1.0")

    identity = root.find(f"{{{ASM_V1}}}assemblyIdentity")
    if identity is None or identity.get("version") != version or identity.get("type") != "win32":
        raise Fault(f"assemblyIdentity {None if identity is None else identity.attrib}, expected version {version}")
    print(f"identity: {identity.get('name')} {identity.get('version')} {identity.get('processorArchitecture')}")

    levels = root.findall(f".//{{{ASM_V3}}}trustInfo/{{{ASM_V3}}}security/{{{ASM_V3}}}requestedPrivileges/"
                          f"{{{ASM_V3}}}requestedExecutionLevel")
    if len(levels) != 1:
        raise Fault(f"{len(levels)} requestedExecutionLevel elements, expected one")
    got = levels[0].get("level")
    if got != level or levels[0].get("uiAccess", "false") != "false":
        raise Fault(f"execution level {got} uiAccess {levels[0].get('uiAccess')}, expected {level}, false")
    print(f"execution level: {got}")

    ids = [os.get("Id", "").lower() for os in root.findall(
        f"{{{COMPAT}}}compatibility/{{{COMPAT}}}application/{{{COMPAT}}}supportedOS")]
    if sorted(ids) != sorted(SUPPORTED_OS):
        raise Fault(f"supportedOS {ids}, expected {sorted(SUPPORTED_OS)}")
    print("supported: " + ", ".join(SUPPORTED_OS[i] for i in ids))

    settings = root.find(f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings")
    awareness = [] if settings is None else settings.findall(f"{{{SETTINGS_2016}}}dpiAwareness")
    aware = [] if settings is None else settings.findall(f"{{{SETTINGS_2005}}}dpiAware")
    if window:
        if len(awareness) != 1 or len(aware) != 1:
            raise Fault(f"{len(awareness)} dpiAwareness and {len(aware)} dpiAware elements, expected one each")
        values = [v.strip().lower() for v in text(awareness[0]).split(",")]
        if values != ["permonitorv2", "system"]:
            raise Fault(f"dpiAwareness {text(awareness[0])!r}, expected PerMonitorV2 falling back to System")
        if text(aware[0]).lower() != "true":
            raise Fault(f"dpiAware {text(aware[0])!r}, expected true (the system's DPI before Windows 10 1607)")
        print(f"DPI: dpiAwareness {text(awareness[0])}, dpiAware {text(aware[0])}")
    elif awareness or aware:
        raise Fault("a DPI setting in the manifest of a program without a window")

    for dependency in root.findall(f".//{{{ASM_V1}}}dependentAssembly/{{{ASM_V1}}}assemblyIdentity"):
        if dependency.get("name") == "Microsoft.Windows.Common-Controls":
            raise Fault("depends on Common Controls 6: the window would be drawn with visual styles")
    print("visual styles: off (no Common Controls 6 dependency)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("--level", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--window", action="store_true")
    args = parser.parse_args()
    try:
        check(args.exe, args.level, args.version, args.window)
    except (Fault, struct.error) as e:
        print(f"FAIL {args.exe}: {e}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The stored form of the road benchmark's own product, edited from the
sample project's as the README's guide says.

    road_form.py FORM OUT PAYLOAD PAYLOAD_WIN SETUP_WIN PRODUCT

PAYLOAD is the product's folder (every file below it is a file of the
product, its subfolders folders of the install); PAYLOAD_WIN the same folder
as the install program sees it, SETUP_WIN the folder of the setup's own files
(License.rtf, uninstall.exe, ShFolder.Exe). The sample's files go (their
objects and the properties that name them, which then name the first file of
the product), and each product file is a copy of the sample's first file
object under a new name and UniqueID, in a copy of its folder object for
each folder of the payload, put after that folder object: so the install
resolves each file's destination as the sample's are, a file in a folder
object in the group in the install's folder under the program-files folder.
The form edits themselves are tests/e2e/fixtures/edit_form.py's.
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EDIT_FORM = os.path.join(HERE, "..", "tests", "e2e", "fixtures", "edit_form.py")
SAMPLE_FILES = ["InstallFile%d" % n for n in range(2, 9)]


def quoted(text):
    return "'" + text.replace("'", "''") + "'"


def block(lines, name):
    """The lines of the top-level object NAME, from its "object" to its "end"."""
    start = next(i for i, l in enumerate(lines) if re.match(r"^  object %s: " % name, l))
    end = next(i for i in range(start, len(lines)) if lines[i] == "  end")
    return lines[start:end + 1]


def retyped(template, name, props):
    """TEMPLATE's object under NAME with the properties of PROPS replaced."""
    out = [re.sub(r"^  object \w+:", "  object %s:" % name, template[0])]
    for line in template[1:]:
        m = re.match(r"^    (\w+) = ", line)
        if m and m.group(1) in props:
            value = props.pop(m.group(1))
            if value is not None:
                out.append("    %s = %s" % (m.group(1), value))
            continue
        out.append(line)
    if props:
        sys.exit("road_form: the template has no %s" % ", ".join(props))
    return out


def main(argv):
    if len(argv) != 7:
        sys.stderr.write(__doc__)
        return 2
    form, out, payload, payload_win, setup_win, product = argv[1:]
    files = []
    for root, dirs, names in os.walk(payload):
        dirs.sort()
        for n in sorted(names):
            files.append(os.path.relpath(os.path.join(root, n), payload))
    if not files:
        sys.exit("road_form: no files in " + payload)
    first = "RoadFile0"
    with open(form, encoding="latin-1", newline="") as f:
        text = f.read()
    eol = "\r\n" if "\r\n" in text else "\n"
    sample = text.splitlines()
    folder_template = block(sample, "Directory")
    file_template = block(sample, "InstallFile2")

    added, folders = [], {}
    for rel in files:
        folder = os.path.dirname(rel)
        if folder not in folders:
            name = "RoadDir%d" % len(folders)
            folders[folder] = name
            added += retyped(folder_template, name, {
                "Description": quoted(folder or "product"),
                "Tag": None,
                "DestDirType": "psContainerDestDir" + (eol + "    DestDir = " + quoted("\\" + folder.replace("/", "\\"))
                                                        if folder else "")})
    for i, rel in enumerate(files):
        folder, name = os.path.split(rel)
        include = payload_win + ("\\" + folder.replace("/", "\\") if folder else "")
        added += retyped(file_template, "RoadFile%d" % i, {
            "Container": folders[folder],
            "DestName": quoted(name),
            "FileName": quoted(name),
            "IncludeFromDir": quoted(include),
            "UniqueID": str(100 + i)})
    objects = out + ".objects"
    with open(objects, "w", encoding="latin-1", newline="") as f:
        f.write(eol.join(added) + eol)
    rc = subprocess.call([sys.executable, EDIT_FORM, form, out,
                          "+Directory=" + objects,
                          "Label1.Caption=" + quoted(product),
                          "Install1.DestDir=" + quoted("\\Harnwell Road\\" + product + "\\"),
                          "Install1.Information.CompanyName='Harnwell Road'",
                          "Install1.Information.ProductName=" + quoted(product),
                          "Install1.Information.Version='1.00'",
                          "Install1.win2KExtendedInformation.DisplayIcon=" + first,
                          "Install1.win2KExtendedInformation.ReadMe=" + first,
                          "Install1.PresetupFiles.Strings=(%s)" % quoted(setup_win + "\\License.rtf"),
                          "ifUninstallEXE.IncludeFromDir=" + quoted(setup_win),
                          "IFShFolder_Exe.IncludeFromDir=" + quoted(setup_win),
                          "MainFolder.DestDir=" + quoted("\\" + product),
                          "InstallMainLink1.ObjectLink=" + first,
                          "InstallMainLink2.ObjectLink=" + first]
                         + ["-" + f for f in SAMPLE_FILES])
    os.remove(objects)
    if rc:
        return rc
    print("road_form: %d files in %d folders" % (len(files), len(folders)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

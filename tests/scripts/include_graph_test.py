#!/usr/bin/env python3
"""scripts/include-graph on trees made for each case in a temporary folder, and on a copy of platform/
with one include planted: a circle is found at whatever depth its folders meet, and only a circle."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(SOURCE, "scripts", "include-graph")


def run(*arguments):
    done = subprocess.run([SCRIPT, *arguments], capture_output=True, text=True, check=False)
    return done.returncode, done.stdout + done.stderr


def plant(root, files):
    """Writes each file of `files` (path below root -> the headers it includes) under root."""
    for path, included in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as file:
            file.write("#pragma once\n" + "".join(f'#include "{header}"\n' for header in included))


class IncludeGraph(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="include-graph-")
        self.addCleanup(shutil.rmtree, self.folder)

    def test_circles_at_every_depth(self):
        # name, files, the circle's line ("" when there is none); with --modules as well when asked.
        cases = [
            ("two subfolders of one folder include each other",
             {"a/x/X.h": ["a/y/Y.h"], "a/y/Y.h": ["a/x/X.h"]},
             [], "circle of folders: lib/a/x <-> lib/a/y"),
            ("a subfolder goes round with another folder through a sibling: a circle of the folders above",
             {"a/x/X.cpp": ["b/B.h"], "a/y/Y.h": [], "b/B.h": [], "b/B.cpp": ["a/y/Y.h"]},
             [], "circle of folders: lib/a <-> lib/b"),
            ("three deep, met only at the top",
             {"a/p/q/Q.cpp": ["b/r/s/S.h"], "b/r/s/S.h": [], "b/t/T.cpp": ["a/u/U.h"], "a/u/U.h": []},
             [], "circle of folders: lib/a <-> lib/b"),
            ("met one level down",
             {"a/x/m/M.cpp": ["a/y/Y.h"], "a/y/Y.h": [], "a/y/Y.cpp": ["a/x/n/N.h"], "a/x/n/N.h": []},
             [], "circle of folders: lib/a/x <-> lib/a/y"),
            ("a folder's own files and its subfolder",
             {"ui/Host.cpp": ["ui/html/Renderer.h"], "ui/html/Renderer.h": [], "ui/html/Renderer.cpp": ["ui/Host.h"],
              "ui/Host.h": []},
             [], "circle of folders: lib/ui <-> lib/ui/html"),
            ("includes that point one way at every depth",
             {"a/x/X.cpp": ["b/r/R.h", "a/y/Y.h"], "a/y/Y.cpp": ["b/B.h"], "b/r/R.h": ["b/B.h"], "b/B.h": [],
              "a/y/Y.h": []},
             [], ""),
            ("two modules of one folder include each other",
             {"a/A.h": [], "a/A.cpp": ["a/B.h"], "a/B.h": [], "a/B.cpp": ["a/A.h"]},
             ["--modules"], "circle of modules: lib/a/A <-> lib/a/B"),
            ("two modules of one folder include each other, modules not asked for",
             {"a/A.h": [], "a/A.cpp": ["a/B.h"], "a/B.h": [], "a/B.cpp": ["a/A.h"]},
             [], ""),
        ]
        for number, (name, files, options, circle) in enumerate(cases):
            with self.subTest(name):
                root = os.path.join(self.folder, str(number), "lib")
                plant(root, files)
                status, output = run(*options, root)
                if circle:
                    self.assertEqual(status, 1, output)
                    self.assertIn(circle + "\n", output)
                else:
                    self.assertEqual(status, 0, output)
                    self.assertNotIn("circle of", output)

    def test_an_include_planted_in_a_copy_of_platform(self):
        # platform/system/notifications including the UI layer goes round with the UI's use of system/,
        # though no file of ui/ includes one of notifications/.
        copy = os.path.join(self.folder, "platform")
        shutil.copytree(os.path.join(SOURCE, "platform"), copy)
        status, output = run(copy)
        self.assertEqual(status, 0, output)
        planted = os.path.join(copy, "system", "notifications", "DesktopNotifications.cpp")
        with open(planted, "a", encoding="utf-8") as file:
            file.write('#include "ui/Views.h"\n')
        status, output = run(copy)
        self.assertEqual(status, 1, output)
        self.assertIn("circle of folders: platform/system <-> platform/ui\n", output)
        self.assertIn("platform/system -> platform/ui: platform/system/notifications/DesktopNotifications.cpp\n", output)


if __name__ == "__main__":
    sys.exit(unittest.main())

// The text classifier on small hand-written samples: encodings, structured
// formats, sources with and without markers, and a damaged model.
#include "engine/text/TextClassifier.h"
#include "engine/text/TokenModel.h"
#include "engine/text/Tokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>
#include <zlib.h>

using quarvex::text::classify;
using quarvex::text::TextClass;

namespace {

std::vector<unsigned char> readFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

const std::vector<unsigned char>& model() {
    static const std::vector<unsigned char> m = readFile(QUARVEX_TEXT_MODEL);
    return m;
}

std::span<const unsigned char> bytes(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

std::vector<TextClass> run(const std::string& s) {
    static const quarvex::text::TokenModel parsed(model());
    return classify(bytes(s), s.size(), parsed);
}

std::vector<TextClass> run(const std::string& s, std::span<const unsigned char> blob) {
    return classify(bytes(s), s.size(), quarvex::text::TokenModel(blob));
}

// The class with the highest confidence ("" when there is none).
std::string best(const std::vector<TextClass>& r) {
    const TextClass* b = nullptr;
    for (const auto& c : r)
        if (!b || c.confidence > b->confidence)
            b = &c;
    return b ? b->name : "";
}

unsigned confidenceOf(const std::vector<TextClass>& r, const std::string& name) {
    for (const auto& c : r)
        if (c.name == name)
            return c.confidence;
    return 0;
}

std::string utf16(const std::string& ascii, bool bigEndian, bool bom) {
    std::string out;
    if (bom)
        out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        if (bigEndian)
            out += '\0', out += c;
        else
            out += c, out += '\0';
    }
    return out;
}

struct Sample {
    const char* expected;
    const char* text;
};

// One short, ordinary file per class.
const Sample samples[] = {
    {"xml", "<?xml version=\"1.0\"?>\n<config>\n  <item name=\"a\">1</item>\n</config>\n"},
    {"svg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
            "height=\"10\"><rect width=\"5\" height=\"5\"/></svg>\n"},
    {"xslt", "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
             "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n<xsl:template match=\"/\"/>\n"
             "</xsl:stylesheet>\n"},
    {"kml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml "
     "xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><name>x</name></Placemark></kml>\n"},
    {"dtd", "<!-- catalogue entries -->\n<!ELEMENT catalog (book+)>\n<!ATTLIST book id ID "
            "#REQUIRED>\n<!ENTITY copy \"&#169;\">\n"},
    {"fodt", "<?xml version=\"1.0\"?>\n<office:document "
             "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
             "office:mimetype=\"application/vnd.oasis.opendocument.text\">\n</office:document>\n"},
    {"html", "<!DOCTYPE html>\n<html><head><title>t</title></head><body><p>hi</p></body></html>\n"},
    {"json", "{\"name\": \"widget\", \"size\": [1, 2.5e3, -4], \"ok\": true, \"none\": null}\n"},
    {"ipynb", "{\"cells\": [{\"cell_type\": \"code\", \"source\": [\"print(1)\"]}], \"metadata\": "
              "{}, \"nbformat\": 4, \"nbformat_minor\": 5}\n"},
    {"gltf", "{\"asset\": {\"version\": \"2.0\"}, \"scenes\": [{\"nodes\": [0]}], \"nodes\": "
             "[{\"mesh\": 0}], \"meshes\": []}\n"},
    {"yaml", "---\nname: build\non:\n  push:\n    branches: [main]\njobs:\n  test:\n"
             "    runs-on: debian\n    steps:\n      - run: make check\n"},
    {"ini", "; settings\n[general]\nlanguage = en\ncolour=blue\n\n[paths]\ndata = /var/lib/x\n"},
    // defaults shown commented out, as system configuration files do
    {"ini", "#  See the manual page for the options.\n\n[Journal]\n#Storage=auto\n#Compress=yes\n"
            "#RateLimitBurst=10000\n"},
    // settings without sections
    {"ini", "; viewer settings\nfont.size = 12\nfont.name = Sans\nwrap = true\n"
            "history = 200\n"},
    {"desktop", "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\n"},
    {"systemd-unit", "[Unit]\nDescription=Backup job\nAfter=network.target\n\n[Service]\n"
                     "ExecStart=/usr/bin/backup\nRestart=on-failure\n\n[Install]\n"
                     "WantedBy=multi-user.target\n"},
    {"csv", "id,name,price\n1,\"Bolt, small\",0.10\n2,Nut,0.05\n3,\"Washer\nwide\",0.02\n"},
    {"tsv", "id\tname\tprice\n1\tBolt\t0.10\n2\tNut\t0.05\n3\tWasher\t0.02\n"},
    {"eml", "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Lunch\nDate: Tue, 1 Jun "
            "2021 10:00:00 +0000\nMessage-ID: <1@example.org>\n\nNoon?\n"},
    {"mbox", "From ann@example.org Tue Jun  1 10:00:00 2021\nFrom: Ann <ann@example.org>\nTo: "
             "bob@example.org\nSubject: Lunch\nDate: Tue, 1 Jun 2021 10:00:00 +0000\n\nNoon?\n"},
    {"vcard", "BEGIN:VCARD\nVERSION:3.0\nFN:Ann Lee\nEND:VCARD\n"},
    {"icalendar", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nSUMMARY:Lunch\nEND:VEVENT\n"
                  "END:VCALENDAR\n"},
    {"ldif", "version: 1\ndn: cn=Ann Lee,dc=example,dc=org\nobjectClass: person\ncn: Ann Lee\n"
             "sn: Lee\n"},
    {"po", "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
           "msgid \"Open\"\nmsgstr \"Ouvrir\"\n"},
    // not yet translated, but made for one language
    {"po", "msgid \"\"\nmsgstr \"\"\n\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
           "\"Language: de\\n\"\n\nmsgid \"Open\"\nmsgstr \"\"\n"},
    {"pot", "msgid \"\"\nmsgstr \"\"\n\"POT-Creation-Date: 2024-01-01 10:00+0000\\n\"\n"
            "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n\nmsgid \"Open\"\nmsgstr \"\"\n"},
    {"diff",
     "diff --git a/x.c b/x.c\nindex 1..2 100644\n--- a/x.c\n+++ b/x.c\n@@ -1 +1 @@\n-a\n+b\n"},
    {"pem-cert", "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n-----END CERTIFICATE-----\n"},
    {"pem-key",
     "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0B\n-----END PRIVATE KEY-----\n"},
    {"pgp", "-----BEGIN PGP SIGNATURE-----\n\niQEzBAEBCAAdFiEE\n-----END PGP SIGNATURE-----\n"},
    {"ihex", ":10010000214601360121470136007EFE09D2190140\n:00000001FF\n"},
    {"troff-man",
     ".\\\" Manual page for tally.\n.TH TALLY 1 \"2024-05-01\" \"tally 1.2\"\n.SH NAME\n"
     "tally \\- count lines\n.SH SYNOPSIS\n.B tally\n[\\fIFILE\\fR]...\n"},
    // as pod2man writes them: macro definitions before the title
    {"troff-man",
     ".\\\" Automatically generated\n.de Vb\n.ft CW\n.nf\n..\n.ie n .ds C` \"\"\n"
     ".TH Tally 3pm \"2024-05-01\" \"perl v5.36.0\"\n.SH \"NAME\"\nTally \\- counts\n"},
    {"troff-man", ".Dd May 1, 2024\n.Dt TALLY 1\n.Os\n.Sh NAME\n.Nm tally\n.Nd count lines\n"},
    {"obj", "# cube\nmtllib cube.mtl\no Cube\nv 1 1 1\nv -1 1 1\nv -1 -1 1\nvn 0 0 1\n"
            "usemtl grey\nf 1//1 2//1 3//1\n"},
    {"ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nend_header\n0 0 0\n"},
    {"stl", "solid part\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
            "   vertex 0 1 0\n  endloop\n endfacet\nendsolid part\n"},
    {"dxf", "999\nwritten by hand\n  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n"},
    {"vrml", "#VRML V2.0 utf8\nShape { geometry Box { size 1 1 1 } }\n"},
    {"fig", "#FIG 3.2\nLandscape\nCenter\nInches\n"},
    {"xpm", "/* XPM */\nstatic char *dot[] = {\n\"1 1 1 1\",\n\"a c #000000\",\n\"a\"};\n"},
    {"xbm",
     "#define dot_width 8\n#define dot_height 1\nstatic unsigned char dot_bits[] = { 0xff };\n"},
    {"gpl", "GIMP Palette\nName: Greys\n#\n  0   0   0 Black\n255 255 255 White\n"},
    {"afm", "StartFontMetrics 4.1\nFontName Example-Regular\nEndFontMetrics\n"},
    {"bdf", "STARTFONT 2.1\nFONT -misc-fixed-medium-r-normal--8-80-75-75-c-50-iso10646-1\n"},
    {"pfa", "%!PS-AdobeFont-1.0: Example 001.000\n%%CreationDate: 1 Jan 2000\n"},
    {"python", "#!/usr/bin/env python3\nprint('hello')\n"},
    {"perl", "#!/usr/bin/perl -w\nprint \"hello\\n\";\n"},
    {"shell", "#!/bin/sh\necho hello\n"},
    {"tcl", "#!/bin/sh\n# the next line restarts with tclsh \\\nexec tclsh \"$0\" \"$@\"\n"
            "puts hello\n"},
    {"awk", "#!/usr/bin/awk -f\n{ n += $2 } END { print n }\n"},
    {"javascript", "#!/usr/bin/env node\nconsole.log('hello');\n"},
    {"ruby", "#!/usr/bin/env ruby\nputs 'hello'\n"},
    {"php", "<?php\necho 'hello';\n"},
    {"elisp", ";;; tidy.el --- tidy buffers  -*- lexical-binding: t -*-\n(provide 'tidy)\n"},
    {"erlang", "-module(counter).\n-export([start/0]).\nstart() -> spawn(fun() -> loop(0) end).\n"},
    {"batch", "@echo off\nset TARGET=%1\nif \"%TARGET%\"==\"\" goto usage\n"},
    {"cmake", "cmake_minimum_required(VERSION 3.16)\nproject(demo C)\nadd_executable(demo "
              "main.c)\ntarget_link_libraries(demo m)\n"},
    {"makefile", "CC = cc\nCFLAGS = -O2\n\n.PHONY: all\nall: demo\n\ndemo: main.o\n\t$(CC) -o $@ "
                 "$^\n"},
    {"tex", "\\documentclass{article}\n\\begin{document}\nHello.\n\\end{document}\n"},
    {"sty", "\\NeedsTeXFormat{LaTeX2e}\n\\ProvidesPackage{demo}[2024/01/01]\n"},
    {"perl-module",
     "package Demo::Counter;\nuse strict;\nuse warnings;\n\nsub new {\n    my ($class, %args) = "
     "@_;\n    my $self = { count => 0, %args };\n    return bless $self, $class;\n}\n\nsub "
     "add {\n    my ($self, $n) = @_;\n    $self->{count} += $n;\n    return $self;\n}\n\n1;\n"},
    {"perl-module", "# Counter storage\npackage Demo::Store;\nuse strict;\nuse vars qw(@ISA);\n"
                    "@ISA = qw(Demo::Base);\n\nsub new {\n    my $class = shift;\n    return bless "
                    "{}, $class;\n}\n"},
    {"c-header",
     "#ifndef DEMO_LIST_H\n#define DEMO_LIST_H\n\n#include <stddef.h>\n\nstruct "
     "list;\nstruct list *list_new(void);\nvoid list_free(struct list *l);\n\n#endif\n"},
    {"cpp", "#include \"shape.h\"\n\nnamespace geo {\n\nShape::~Shape() = default;\n\n"
            "double Shape::scale(double f) const\n{\n    return static_cast<double>(size_) * "
            "f;\n}\n\n} // namespace geo\n"},
    {"less", ".panel {\n  color: @text-colour;\n  .rounded(4px);\n}\n"},
    // old Common Lisp in capitals
    {"lisp", "(DEFUN FIB (N)\n  (COND ((< N 2) N)\n        (T (+ (FIB (- N 1)) (FIB (- N 2))))))\n"
             "(DEFUN TAK (X Y Z)\n  (IF (NOT (< Y X)) Z\n      (TAK (TAK (1- X) Y Z) (TAK (1- Y) "
             "Z X) (TAK (1- Z) X Y))))\n(DEFUN RUN ()\n  (PRINT (FIB 20))\n  (PRINT (TAK 18 12 "
             "6)))\n"},
    // a package's module that is mostly its docstring
    {"python", "\"\"\"\nTools for reading catalogues\n=============================\n\n"
               "The functions here read the catalogues written by the exporter and\nreturn "
               "them as plain dictionaries.\n\n.. note:: Large catalogues are read lazily."
               "\n\"\"\"\n\nfrom .reader import read_catalogue\nfrom .writer import "
               "write_catalogue\n"},
};

// Sources without any marker: the model decides.
const Sample modelSamples[] = {
    {"c", "#include <stdio.h>\n#include <stdlib.h>\n\nstatic int count_lines(FILE *f)\n{\n"
          "    int c, n = 0;\n    while ((c = getc(f)) != EOF)\n        if (c == '\\n')\n"
          "            n++;\n    return n;\n}\n\nint main(int argc, char **argv)\n{\n"
          "    FILE *f = fopen(argv[1], \"r\");\n    if (!f) {\n        perror(argv[1]);\n"
          "        return EXIT_FAILURE;\n    }\n    printf(\"%d\\n\", count_lines(f));\n"
          "    fclose(f);\n    return 0;\n}\n"},
    {"python", "import os\nimport sys\n\n\nclass Walker:\n    def __init__(self, root):\n"
               "        self.root = root\n\n    def files(self):\n        for dirpath, _, names in "
               "os.walk(self.root):\n            for name in names:\n                yield "
               "os.path.join(dirpath, name)\n\n\ndef main():\n    for path in "
               "Walker(sys.argv[1]).files():\n        print(path)\n\n\nif __name__ == "
               "'__main__':\n    main()\n"},
    // "#ifndef X / # define X" giving a default is no header guard
    {"c",
     "#include <string.h>\n\n#ifndef BUFSIZE\n# define BUFSIZE 512\n#endif\n\nstatic char "
     "buf[BUFSIZE];\n\nsize_t\nfill (const char *s)\n{\n  size_t n = strlen (s);\n  if (n >= "
     "BUFSIZE)\n    n = BUFSIZE - 1;\n  memcpy (buf, s, n);\n  buf[n] = '\\0';\n  return n;\n}\n"},
    {"c-header",
     "/* Ring buffer.  */\n#ifndef\t_RING_H\n#define\t_RING_H\t1\n\n#include <stddef.h>\n\n"
     "typedef struct ring ring_t;\n\nextern ring_t *ring_new (size_t size);\nextern int "
     "ring_put (ring_t *r, int c);\nextern int ring_get (ring_t *r);\n\n#endif\n"},
    // assignments and a bracketed line, yet no INI file
    {"javascript", "const { join } = require('path')\nconst fs = require('fs')\n\nconst list = "
                   "(dir) => {\n  const items = fs.readdirSync(dir)\n  return [\n    "
                   "...items.map((name) => join(dir, name)),\n  ]\n}\n\nconst all = [\n"
                   "  [...list('.')]\n]\nmodule.exports = { list, all }\n"},
    // tab-indented blocks after "name:" lines, yet no makefile
    {"python", "import os\n\nclass Walker:\n\tdef __init__(self, root):\n\t\tself.root = root\n\n"
               "count = 0\nname = \"x\"\n\ndef main():\n\tfor p in os.listdir(\".\"):\n"
               "\t\tprint(p)\n"},
    {"java",
     "package org.example.util;\n\nimport java.util.ArrayList;\nimport java.util.List;\n\n"
     "public class Stack<T> {\n    private final List<T> items = new ArrayList<>();\n\n"
     "    public void push(T item) {\n        items.add(item);\n    }\n\n    public T pop() "
     "{\n        if (items.isEmpty()) {\n            throw new IllegalStateException(\"empty"
     "\");\n        }\n        return items.remove(items.size() - 1);\n    }\n}\n"},
    {"go",
     "package queue\n\nimport (\n\t\"errors\"\n\t\"sync\"\n)\n\ntype Queue struct {\n\tmu    "
     "sync.Mutex\n\titems []string\n}\n\nfunc (q *Queue) Push(s string) {\n\tq.mu.Lock()\n\t"
     "defer q.mu.Unlock()\n\tq.items = append(q.items, s)\n}\n\nfunc (q *Queue) Pop() (string, "
     "error) {\n\tq.mu.Lock()\n\tdefer q.mu.Unlock()\n\tif len(q.items) == 0 {\n\t\treturn "
     "\"\", errors.New(\"empty\")\n\t}\n\ts := q.items[0]\n\tq.items = q.items[1:]\n\treturn s, "
     "nil\n}\n"},
    {"rust", "use std::collections::HashMap;\n\npub struct Counter {\n    counts: HashMap<String, "
             "usize>,\n}\n\nimpl Counter {\n    pub fn new() -> Self {\n        Counter { counts: "
             "HashMap::new() }\n    }\n\n    pub fn add(&mut self, word: &str) {\n        *self."
             "counts.entry(word.to_string()).or_insert(0) += 1;\n    }\n\n    pub fn get(&self, "
             "word: &str) -> Option<&usize> {\n        self.counts.get(word)\n    }\n}\n"},
    // a generated module that is mostly docstrings in Markdown
    {"python",
     "\"\"\"Generated message classes for the catalogue API.\n\nManage and search the "
     "catalogue's items.\n\"\"\"\n# NOTE: generated, do not edit.\n\nfrom __future__ import "
     "absolute_import\n\nfrom base.messages import messages as _messages\n\n\nclass "
     "Item(_messages.Message):\n  r\"\"\"One item of the catalogue. See the\n  "
     "[guide](https://example.org/docs/items) for the `name` rules.\n\n  Fields:\n    name: "
     "Required. The item's name, as `items/{id}`.\n    labels: Optional. Labels of the item, "
     "see\n      [labels](https://example.org/docs/labels).\n  \"\"\"\n\n  name = "
     "_messages.StringField(1)\n  labels = _messages.StringField(2, repeated=True)\n"},
};

// A licence in '#' comments, as Python, shell and YAML files open.
const std::string hashLicence =
    "# -*- coding: utf-8 -*- #\n# Copyright 2021 Example Authors. All Rights Reserved.\n#\n"
    "# Licensed under the Apache License, Version 2.0 (the \"License\");\n# you may not use "
    "this file except in compliance with the License.\n# You may obtain a copy of the License "
    "at\n#\n#    http://www.apache.org/licenses/LICENSE-2.0\n#\n# Unless required by "
    "applicable law or agreed to in writing, software\n# distributed under the License is "
    "distributed on an \"AS IS\" BASIS,\n# WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, "
    "either express or implied.\n# See the License for the specific language governing "
    "permissions and\n# limitations under the License.\n";

std::string sampleFor(const std::string& cls) {
    for (const Sample& s : samples)
        if (cls == s.expected)
            return s.text;
    for (const Sample& s : modelSamples)
        if (cls == s.expected)
            return s.text;
    return {};
}

} // namespace

TEST(TextClassifier, RecognisesEachFormatFromAShortSample) {
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.expected);
        EXPECT_EQ(best(run(s.text)), s.expected);
    }
}

TEST(TextClassifier, ModelNamesLanguagesWithoutMarkers) {
    for (const Sample& s : modelSamples) {
        SCOPED_TRACE(s.expected);
        EXPECT_EQ(best(run(s.text)), s.expected);
    }
}

// The licence is no reason to name a language without '#' comments: a module
// under it is still Python, and a package's marker file holding nothing but
// the licence is no language at all.
TEST(TextClassifier, LicenceInHashCommentsNamesNoLanguageOfItsOwn) {
    const std::string module =
        "\"\"\"Resource names.\"\"\"\n\nimport enum\n\n\nclass Kinds(enum.Enum):\n  ITEMS = (\n"
        "      'items',\n      'items/{itemsId}',\n      {},\n      ['itemsId'],\n      True\n  )\n"
        "\n  def __init__(self, name, path):\n    self.name = name\n    self.path = path\n";
    EXPECT_EQ(best(run(hashLicence + module)), "python");
    EXPECT_EQ(best(run(hashLicence)), "ascii");
}

TEST(TextClassifier, SpecificClassesOutrankTheirParents) {
    auto svg = run(sampleFor("svg"));
    EXPECT_GT(confidenceOf(svg, "svg"), confidenceOf(svg, "xml"));
    EXPECT_GT(confidenceOf(svg, "xml"), confidenceOf(svg, "ascii"));
    auto nb = run(sampleFor("ipynb"));
    EXPECT_GT(confidenceOf(nb, "ipynb"), confidenceOf(nb, "json"));
    EXPECT_GT(confidenceOf(nb, "json"), confidenceOf(nb, "ascii"));
    auto py = run(sampleFor("python"));
    EXPECT_GT(confidenceOf(py, "python"), confidenceOf(py, "ascii"));
}

TEST(TextClassifier, PlainProseGetsOnlyAnEncoding) {
    std::string prose =
        "Thank you for your letter of last week. The garden is doing well this year, and the "
        "apple trees are heavy with fruit.\nWe hope to see you in the autumn, when the weather "
        "turns and the evenings grow long again.\n\nWith love,\nMargaret\n";
    std::vector<std::string> names;
    for (const auto& c : run(prose))
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ascii", "utf8"}));
}

TEST(TextClassifier, LeavesSignedTextFormatsToTheirDefinitions) {
    // formats that magic-byte definitions recognise: no guess may outrank them
    const char* cases[] = {
        "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times;}}\n\\f0\\fs24 Hello, world; "
        "printf(x);\n}\n",
        "P2\n# grey ramp\n4 1\n255\n0 85 170 255\n",
        "%!PS-Adobe-3.0\n%%Pages: 1\n/Times findfont 12 scalefont setfont\nshowpage\n",
    };
    for (const char* c : cases) {
        auto r = run(c);
        ASSERT_FALSE(r.empty()) << c;
        EXPECT_EQ(best(r), "ascii") << c;
        EXPECT_LT(r.front().confidence, 10u) << c;
    }
}

TEST(TextClassifier, Encodings) {
    const std::string line = "plain words on a line\nand another line\n";
    struct Case {
        std::string data;
        const char* encoding;
    } cases[] = {
        {line, "ascii"},
        {"caf\xC3\xA9 cr\xC3\xA8me\n", "utf8"},
        {"\xEF\xBB\xBF" + line, "utf8-bom"},
        {utf16(line, false, true), "utf16le-bom"},
        {utf16(line, true, true), "utf16be-bom"},
        {utf16(line, false, false), "utf16le"},
        {utf16(line, true, false), "utf16be"},
        {"caf\xE9 cr\xE8me br\xFBl\xE9\x65\n", "text8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        EXPECT_EQ(best(run(c.data)), c.encoding);
    }
}

TEST(TextClassifier, Utf16TextIsClassifiedLikeUtf8) {
    std::string xml = sampleFor("svg");
    EXPECT_EQ(best(run(utf16(xml, false, true))), "svg");
    EXPECT_EQ(best(run(utf16(xml, true, false))), "svg");
}

TEST(TextClassifier, RefusesBinaryData) {
    const std::string cases[] = {
        std::string("\x7F"
                    "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                    16),
        std::string("abc\0def\0ghi\0", 12),
        std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x0E\x0F\x10\x11\x12\x13\x14\x15", 16),
        std::string("\xFF\xFE\0\0a\0\0\0", 8), // UTF-32
        std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
        std::string(),
    };
    for (const std::string& c : cases)
        EXPECT_TRUE(run(c).empty()) << best(run(c));
}

TEST(TextClassifier, DamagedModelFallsBackToRules) {
    std::vector<std::vector<unsigned char>> damaged;
    damaged.push_back({});
    damaged.push_back(std::vector<unsigned char>(model().begin(), model().begin() + 40));
    auto flipped = model();
    flipped[flipped.size() / 2] ^= 0x5A;
    damaged.push_back(flipped);
    // a consistent checksum over a hostile feature count
    auto hostile = model();
    hostile[8] = hostile[9] = hostile[10] = hostile[11] = 0xFF;
    auto crc = static_cast<std::uint32_t>(crc32_z(0, hostile.data(), hostile.size() - 4));
    for (int i = 0; i < 4; ++i)
        hostile[hostile.size() - 4 + i] = static_cast<unsigned char>(crc >> (8 * i));
    damaged.push_back(hostile);

    ASSERT_TRUE(quarvex::text::TokenModel(model()).valid());
    for (const auto& m : damaged) {
        EXPECT_FALSE(quarvex::text::TokenModel(m).valid());
        EXPECT_EQ(best(run("#!/usr/bin/python3\nprint(1)\n", m)), "python"); // #! rule
        EXPECT_EQ(best(run(sampleFor("c"), m)), "ascii");
    }
}

TEST(TextClassifier, EveryClassHasADefinition) {
    std::set<std::string> defined;
    for (const auto& e : std::filesystem::directory_iterator(QUARVEX_DEFS_SRC)) {
        if (e.path().filename().string().rfind("text-", 0) != 0)
            continue;
        std::ifstream f(e.path());
        for (std::string l; std::getline(f, l);)
            if (l.rfind("text = ", 0) == 0)
                defined.insert(l.substr(7));
    }
    for (const Sample& s : samples)
        EXPECT_TRUE(defined.count(s.expected)) << s.expected;
    for (const Sample& s : modelSamples)
        EXPECT_TRUE(defined.count(s.expected)) << s.expected;
    for (const char* enc :
         {"ascii", "utf8", "utf8-bom", "utf16le-bom", "utf16be-bom", "utf16le", "utf16be", "text8"})
        EXPECT_TRUE(defined.count(enc)) << enc;
}

// The trainer re-implements the tokenizer in Python; a drift between the two
// silently ruins the model, so both must give the same features.
TEST(TextClassifier, TrainerTokenizesLikeTheEngine) {
    if (std::system("python3 -c '' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 not available";
    const std::string sample =
        "#!/bin/sh\n# a comment, skipped\nfor f in *.c; do\n\tcc -c \"$f\" && echo ok\ndone\n"
        "/* block */\n * star line\nint x = a->b :: c; // tail\n-- sql comment\n"
        "--not a comment\n%% tex\n(defun f (x) #'car)\nverylongidentifiernamethatgoeson_beyond24\n"
        "caf\xC3\xA9 3.14e10 0x1F <?php ?> </a> ${x} @{y} ~= (* ml *)\n";
    auto file = std::filesystem::temp_directory_path() / "quarvex-text-tokens.txt";
    {
        std::ofstream f(file, std::ios::binary);
        f << sample;
    }
    std::vector<std::uint32_t> engine;
    quarvex::text::forEachFeature(sample, [&](std::uint32_t h) { engine.push_back(h); });

    std::string cmd =
        std::string("python3 '") + QUARVEX_TRAINER + "' --dump-features '" + file.string() + "'";
    std::vector<std::uint32_t> trainer;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    unsigned long h;
    while (std::fscanf(p, "%lu", &h) == 1)
        trainer.push_back(static_cast<std::uint32_t>(h));
    EXPECT_EQ(pclose(p), 0);
    std::filesystem::remove(file);
    EXPECT_GT(engine.size(), 40u);
    EXPECT_EQ(trainer, engine);
}

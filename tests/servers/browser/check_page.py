#!/usr/bin/env python3
"""Loads the sample order page in each page encoding in headless Chromium and checks what a
visitor sees: no script error, the orders' texts in the table, the hostile product name shown as
text. Keeps a screenshot of each page in the output folder.

Exit 0 on success, 1 on a failed check, 77 when Chromium is missing (a failure when CI=true)."""

import argparse
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile

ENCODINGS = [(932, "Shift_JIS"), (65001, "UTF-8"), (20932, "EUC-JP")]

HEADINGS = ["注文日時", "注文番号", "住所", "商品名", "合計金額", "モール名"]
HOSTILE = "<script>document.title='pwned'</script>名前"
# One row per shown order, newest first: the cells' text as a visitor reads it (blanks collapsed).
ROWS = [
    ["04月05日 06時07分", "123456-20130405-*******345", "東京都",
     "【送料無料】北海道産 いくら醤油漬け 500g ギフト包装", "12,800円", "楽天市場"],
    ["04月04日 21時30分", "shop-******34", "大阪府", "国産 本わさび ～静岡県産～", "3,240円", "Yahoo! ショッピング"],
    ["04月03日 09時05分", "12-34-***890-X", "神奈川県", "①限定 髙島屋コラボ羊羹 Café ❤", "1,000,000円", "楽天共同購入"],
    ["04月02日 18時45分", "123456-20130402-*******999", "北海道",
     HOSTILE + " 😀スマイル 한국 & \"引用\"", "5,400円", "楽天市場"],
]
CAPTION = "現在の注文状況(最新5件)4月5日7時0分更新"
TITLE = "現在の注文状況"


def collapse(text):
    return re.sub(r"\s+", " ", text).strip()


class PageReader(html.parser.HTMLParser):
    """Collects the title, the table head and body cells, links, images and scripts."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.title = ""
        self.meta_charset = None
        self.in_title = False
        self.section = None  # "thead" or "tbody"
        self.rows = {"thead": [], "tbody": []}
        self.cell = None
        self.scripts_in_body = 0
        self.in_body = False
        self.links = []
        self.images = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "title":
            self.in_title = True
        elif tag == "meta" and "charset" in attrs:
            self.meta_charset = attrs["charset"]
        elif tag == "body":
            self.in_body = True
        elif tag in ("thead", "tbody"):
            self.section = tag
        elif tag == "tr" and self.section:
            self.rows[self.section].append([])
        elif tag in ("td", "th") and self.section:
            self.cell = []
        elif tag == "script" and self.in_body:
            self.scripts_in_body += 1
        elif tag == "a":
            self.links.append(attrs.get("href"))
        elif tag == "img":
            self.images.append(attrs.get("src"))

    def handle_endtag(self, tag):
        if tag == "title":
            self.in_title = False
        elif tag in ("td", "th") and self.cell is not None:
            self.rows[self.section][-1].append(collapse("".join(self.cell)))
            self.cell = None
        elif tag in ("thead", "tbody"):
            self.section = None

    def handle_data(self, data):
        if self.in_title:
            self.title += data
        if self.cell is not None:
            self.cell.append(data)


def chromium_command(chromium, profile, *args):
    return [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--no-first-run", "--user-data-dir=" + profile,
            "--enable-logging=stderr", "--v=0", *args]


def check_page(page_path, charset, dom, log):
    failures = []
    console = [line for line in log.splitlines() if ":CONSOLE" in line]
    if console:
        failures.append("script messages: " + " | ".join(console))
    reader = PageReader()
    reader.feed(dom)
    if reader.title != TITLE:
        failures.append("title %r, expected %r (a script of the page changed it?)" % (reader.title, TITLE))
    if reader.meta_charset != charset:
        failures.append("meta charset %r, expected %r" % (reader.meta_charset, charset))
    head = reader.rows["thead"]
    if len(head) != 2 or head[0] != [CAPTION] or head[1] != HEADINGS:
        failures.append("table head %r" % head)
    body = reader.rows["tbody"]
    # The page script moves the last row to the top every few seconds; any rotation is fine.
    rotations = [ROWS[k:] + ROWS[:k] for k in range(len(ROWS))]
    if body not in rotations:
        failures.append("table body:\n  got      %r\n  expected %r" % (body, ROWS))
    if reader.scripts_in_body:
        failures.append("%d script elements in the body" % reader.scripts_in_body)
    if "https://shop.example/item/yokan/?a=1&b=2" not in reader.links:
        failures.append("links %r" % reader.links)
    if reader.images != ["https://image.example/ikura.jpg"]:
        failures.append("images %r" % reader.images)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages-tool", required=True)
    parser.add_argument("--chromium", default="")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    chromium = args.chromium if args.chromium and os.path.exists(args.chromium) else shutil.which("chromium")
    if not chromium:
        print("chromium is not installed")
        return 1 if os.environ.get("CI") == "true" else 77

    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="browser-check-") as work:
        pages = os.path.join(work, "pages")
        os.makedirs(pages)
        subprocess.run([args.pages_tool, pages], check=True, timeout=60)
        if not os.path.exists(os.path.join(pages, "jquery.min.js")):
            print("jquery.min.js was not placed beside the pages")
            return 1

        runs = []
        for code_page, charset in ENCODINGS:
            page = os.path.join(pages, "page-%d.html" % code_page)
            url = "file://" + page
            dump = subprocess.Popen(
                chromium_command(chromium, os.path.join(work, "dom-%d" % code_page), "--dump-dom", url),
                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            shot_path = os.path.join(args.out, "page-%d.png" % code_page)
            shot = subprocess.Popen(
                chromium_command(chromium, os.path.join(work, "shot-%d" % code_page), "--hide-scrollbars",
                                 "--window-size=1200,700", "--screenshot=" + shot_path, url),
                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            runs.append((code_page, charset, page, dump, shot, shot_path))

        failed = False
        for code_page, charset, page, dump, shot, shot_path in runs:
            out, err = dump.communicate(timeout=120)
            shot.communicate(timeout=120)
            shutil.copy(page, os.path.join(args.out, os.path.basename(page)))
            failures = []
            if dump.returncode != 0:
                failures.append("chromium ended with %d" % dump.returncode)
            failures += check_page(page, charset, out.decode("utf-8", "replace"), err.decode("utf-8", "replace"))
            if shot.returncode != 0 or not os.path.exists(shot_path):
                failures.append("no screenshot")
            if failures:
                failed = True
                print("%s: FAILED" % charset)
                for failure in failures:
                    print("  " + failure)
            else:
                print("%s: ok, screenshot %s" % (charset, shot_path))
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the
wire and file layouts, byte by byte; run it again after changing a seed here."""
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("cp1251")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- Orion frames: flags, little-endian length, [checksum], [prefix + zlib]
def width_code(n):
    return 0 if n == 0 else 1 if n < 0x100 else 2 if n < 0x10000 else 3


WIDTH = [0, 1, 2, 4]


def checksum(b):
    acc = 0
    i = 0
    while i + 1 < len(b):
        acc += b[i] | (b[i + 1] << 8)
        i += 2
    if i < len(b):
        acc += b[i]
    acc &= 0xFFFFFFFF
    s = acc - (1 << 32) if acc & 0x80000000 else acc
    t = (s >> 16) + (s & 0xFFFF)
    u = (t >> 16) + t
    return (-u) & 0xFFFF


def orion(payload, compress=False, check=False):
    if isinstance(payload, str):
        payload = payload.encode("cp1251")
    body = payload
    flags = 0
    if compress and payload:
        pc = width_code(len(payload))
        body = len(payload).to_bytes(4, "little")[: WIDTH[pc]] + zlib.compress(payload)
        flags = 0x80 | (pc << 5)
    if check and body:
        body = struct.pack("<H", checksum(body)) + body
        flags |= 0x04
    lc = width_code(len(body))
    return bytes([flags | lc]) + len(body).to_bytes(4, "little")[: WIDTH[lc]] + body


put("orion_frame", "plain", b"\x00" + orion("OKK\n"))
put("orion_frame", "checked", b"\x03" + orion("abc", check=True))
put("orion_frame", "packed", b"\x07" + orion("LOGIN OK\nMICEX\n" + "Param=Value\n" * 30, True, True))
put("orion_frame", "two", b"\x0f" + orion("v1\nX1\n2\n") + orion("", False, False) + orion("x" * 300, True, True))

# ---- command answers: a code selector byte, then the answer's payload
HELLO = "challenge123\nX1\n5\n"
put("command_answer", "hello", b"\x00" + (HELLO + "LOGIN OK\nMICEX\nMemberType=CLIEN\nOrderNum=17\nRepo=1\n").encode())
put("command_answer", "order", b"\x01" + "OKK\n15 Order accepted\n".encode())
put("command_answer", "password", b"\x02OKK\n")
put("command_answer", "open", b"\x04ERR\nno table\n")
put("command_answer", "message", b"\x07OKK\n")
put("command_answer", "json", b"\x08j17 x\n{\"result\":[1,2]}")
put("command_answer", "json-line", b"\x08j{\"a\":\"b\"}\n")
put("command_answer", "login-error", b"\x09CUSTOMERROR\nline one\nline two\n")

# ---- poll answers: bitmap (bit 0 header, then the five tables), blocks
poll = bytes([0b111111]) + b"S1\n\x01\n100\n"
poll += b"TQBR^SBER^2^1^250.5^101500\nTQBR^GAZP^2^1^160^101501\n\x01\n11\n"
poll += b"17^B^250.1^10\n18^S^###\n\x01\n12\n"
poll += b"ACC1^-5^-2.5\n\x01\n13\n"
poll += b"1^250^N\n2^251^I\n\x01\n14\n"
poll += b"250.5^10^0\n250.4^7^1\n\x01\n15\n"
put("poll_answer", "all", poll)
put("poll_answer", "header-only", b"\x01S2\nline\n\x01\n7\n")
put("poll_answer", "deletes", bytes([0b10]) + b"TQBR^SBER^*^*^*^*\nTQBR^SBER^###\n\x01\n20\n")

# ---- reference answer
ref = "securities\nTQBR^Main^SBER^Sber^10^1^2^100000^184000^3^0\nTQBR^Main^GAZP^Gazp^10^5^3^100000^184000^5^0\n\x01\n"
ref += "mystery\nA^B^C\nD^E\n\x01\n"
ref += "boards\nTQBR^Main^N^1\n\x01\n"
ref += "accounts\nMC01^Firm^ACC1^1^B1^C1^20200101\n\x01\n"
ref += "rts_securities\nRTSB^Rts^RIZ4^Ri^1^10^0^1^2^0^77^USD^D^1\n\x01\n"
ref += "fo_secinfo\nFUTS^Futures^RIZ4^RTS-12.24^RTS index futures^RTS^10^1^0^0^0^0^0\n\x01\n"
ref += "tables\nSECURITIES^Securities^0^\nTESYSTIME^Time^3^\nORDERS^Orders^0^\n\x02\n"
ref += "SecStatus\nN^Trading\nS^Stopped\n\n\x02\n"
ref += "ETC_SECBOARD^Board^4^120^1^T\nETC_SECCODE^Code^12^121^1^T\n\x01\n"
ref += "ETC_TIME^Time^6^5^0^T\n\x01\n"
ref += "STATUS^St^1^SecStatus^0^T\nPRICE^Price^12^^0^P\n\x02\n"
put("reference_answer", "full", ref)

# ---- the user settings file, window texts, profiles
put("settings_file", "tables", "[T]\nAutoScroll=1\nFnt=Arial\t-12\t0\t204\t700\nC0=1\t80\t2\nC1=0\t40\t1\n"
    "Sort=1^1\t0^0\t\nFixedColumns=2\n\n[P]\nShowLC=1\n\n[TT]\nRecordsScope=3\n\n"
    "[F_accounts]\ndata=K1\x01one\x01two\x01\x02\x01K2\x01three\x01\x02\x01\n")
put("settings_file", "comments", ";comment\r\n[Main]\r\nkey=value=more\r\n[Main]\r\nx=\r\n")
put("window_layout", "texts", "10\t20\t400\t300\n2\t18\t3\t7\t255\t65280\nCourier\t-11\t1\t204\t400\n"
    "1, 2,3\n1^1\t3^0\t\nSBER:SBER:1;GAZP:G:5\n1\t80\t0\nETC_SECBOARD^ETC_SECCODE^ETC_LAST\n"
    "2 = \x03Oak\x03 & (5 > \x0310\x03 | 8 <> \x03x\x03)\n")
put("net_profile", "demo", "[Servers]\nServers=127.0.0.1:1911,10.0.0.1:1912;10.0.0.2\nReserveServers=10.0.0.3:1\n"
    "[Proxy]\nProxyType=SOCKS5\nProxyHost=proxy\nProxyPort=1080\nProxyAuth=1\nProxyUser=u\nProxyPassword=p\n"
    "[Network]\nTimeout=30\nServerArc=arc.host:9000\n")

# ---- orders: selector byte (1 pocket text, 0 order file lines)
put("order_texts", "pocket", "\x01CRCA 2     1000-2       12009 3 5 914 7X\x01\x02SecurityKey\x03TQBRSBER        "
    "\x02BuySell\x03B\x02Price\x03100\x02")
put("order_texts", "lines", "\x00CLASSCODE=TQBR;SECCODE=SBER        ;ACTION=NEW_ORDER;OPERATION=B;PRICE=100;"
    "QUANTITY=5;ACCOUNT=L01;CLIENT_CODE=C1;COMMENT=;TYPE=L\r\nTQBR SBER B 100 5 L01 C1\r\n")

# ---- alert rules: eleven "*"-separated fields, rules joined by "|"
put("alert_rules", "rules", "1*SECURITIES*PRICE >\x03100\x03*Price over 100*1*0*ding.wav*Text*0*0*K1!K2|"
    "1*ORDERS*(QTY <\x035\x03)&(KEY =\x03K1\x03)*Small*0*1**x*1*1*")

# ---- archive day files: selector byte, 32-byte header, 48-byte bars or 24-byte ticks
def le(v):
    return struct.pack("<q", v)


MS = (8830 * 86400 + 10 * 3600 + 31 * 60) * 1000
header = le(MS) + le(MS + 60000) + b"\x00" * 8
bars = header + b"\x01" + b"\x00" * 7
for i in range(2):
    bars += le(MS + i * 60000) + le(1005 << 4 | 1) + le(101 << 4) + le(9975 << 4 | 2) + le(102 << 4) + le(2010 << 4)
put("archive_day", "bars", b"\x08" + bars + b"tail")
ticks = header + b"\x00" * 8 + le(MS) + le(-15 << 4 | 1) + le(7 << 4)
put("archive_day", "ticks", b"\x00" + ticks)


# ---- the archive server's frames: Id, Hid, SourceHid, Reserved, Flags, NoReply, data
def cp_frame(ident, data, compress=False):
    head = struct.pack("<iiiBBB", ident, 102, 0, 0, 2 if compress else 0, 0)
    if compress:
        stream = zlib.compress(data)
        return head + struct.pack("<ii", len(stream) + 4, len(data)) + stream
    return head + struct.pack("<i", len(data)) + data


ids = b"\x03" + struct.pack("<iii", 2, 20240111, 20240112)
day = b"\x05" + struct.pack("<i", len(bars)) + bars
# The first byte chooses the reader's limit (its value modulo 3: a day list,
# a reply held whole, a day) and the pieces the data comes in (the value
# divided by 3, modulo 6: 1, 3, 19, 1000, 4096 or 65536 bytes).
def reader(limit, piece):
    return bytes([limit + 3 * piece])


put("archive_reply", "ids", reader(0, 0) + cp_frame(7, ids))
put("archive_reply", "day", reader(2, 5) + cp_frame(8, day))
put("archive_reply", "packed", reader(1, 4) + cp_frame(9, day * 4, True) + cp_frame(10, ids))
put("archive_reply", "refused", reader(2, 2) + cp_frame(11, day, True)[:15] + struct.pack("<i", 0x7FFFFFFF))

put("downloader_input", "command", "\x00-code:sber -board:tqbr -period:1d -from:1000 -to:289571696789 "
    "-table:orders -caller:Kestra -reload")
put("downloader_input", "quoted", "\x00-code:\"a b\" -board:'c' -period:T")
put("downloader_input", "settings", "\x01[Network]\nHID=102\nIP=127.0.0.1\nPort=7001\n[Proxy]\nUseProxy=1\n"
    "ProxyType=HTTP\n[Output]\nDirectory=/tmp/x\n")


# ---- dBASE III tables: header, 32-byte field descriptors, 0x0D, records
def dbf(fields, records, version=3):
    head_len = 32 + 32 * len(fields) + 1
    rec_len = 1 + sum(length for _, _, length in fields)
    out = struct.pack("<BBBBIHH20x", version, 124, 3, 5, len(records), head_len, rec_len)
    for name, kind, length in fields:
        out += name.encode().ljust(11, b"\x00") + kind.encode() + b"\x00" * 4 + bytes([length, 0]) + b"\x00" * 14
    out += b"\x0d"
    for deleted, values in records:
        out += b"*" if deleted else b" "
        for (_, kind, length), value in zip(fields, values):
            value = value.encode("cp1251")
            out += value.rjust(length) if kind == "N" else value.ljust(length)
    return out + b"\x1a"


WEIGHT_FIELDS = [("DATE", "C", 8), ("SECID", "C", 12), ("WEIGHT", "N", 10)]
put("dbase_table", "weights", dbf(WEIGHT_FIELDS, [(False, ["20240101", "SBER", "0.1"]),
                                                  (False, ["20240102", "GAZP", "0.25"]),
                                                  (False, ["20240102", "LKOH", "0,5"]),
                                                  (True, ["20240103", "SBER", "1"])]))
put("dbase_table", "dbase4", dbf([("date", "D", 8), ("secid", "C", 4), ("weight", "F", 6), ("note", "M", 10)],
                                 [(False, ["20240102", "SBER", "1.5", "x"])], version=0x8B))
put("dbase_table", "cut", dbf(WEIGHT_FIELDS, [(False, ["20240102", "SBER", "0.2"])] * 3)[:-20])

# ---- order files: lines of both forms, CR LF or LF, the last one unended
put("order_file", "lines", "CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=250.5;QUANTITY=5;"
    "ACCOUNT=L01;CLIENT_CODE=C1;COMMENT=x;TYPE=L\r\n"
    "SBER;Shares;L01;B;LS;250.50;5;C1;comment\r\n"
    "OFZ;Negotiated;L02;S;MC0002;99.5;10;C1;ref\n"
    "SBER;Repo;L01;B;MC0002;250;1;C1;7;20\n"
    "OFZ;Deposits;L01;S;LS;100;3")
put("order_file", "kinds", "CLASSCODE=PSEQ;SECCODE=SU26207RMFS9;ACTION=NEW_NEG_DEAL;OPERATION=S;PRICE=99;"
    "QUANTITY=1;ACCOUNT=L02;PARTNER=MC0002;SETTLE_CODE=T0\r\n"
    "CLASSCODE=EQRP;SECCODE=SBER;ACTION=NEW_REPO_NEG_DEAL;OPERATION=B;PRICE=250;QUANTITY=2;REPORATE=7\r\n")
# lines of ASCII and an unended last line: one ending in a Windows-1251 letter
# that also begins a UTF-8 character, one cut inside a UTF-8 character
ASCII_LINE = ("CLASSCODE=TQBR;SECCODE=SBER;ACTION=NEW_ORDER;OPERATION=B;PRICE=250.5;QUANTITY=1;"
              "ACCOUNT=L01;CLIENT_CODE=C1;TYPE=L;COMMENT=")
put("order_file", "last-letter", (ASCII_LINE + "A1\r\n") * 2 + ASCII_LINE + "C101 \u0416")
put("order_file", "last-cut", ((ASCII_LINE + "A1\r\n") * 2 + ASCII_LINE + "U3x").encode("ascii") + b"\xd0\xa2\xd0")

# ---- JSON answers: selector byte (0x00 SMS tables, 0x10 sent SMS, 0x20 update
# parameters, 0x30 any other answer), then the answer
put("json_answers", "sms-tables", "\x00" + '{"tables":[{"table":"SMS_PHONES","data":"1^+7911\\n2^+7922\\n\\u0001\\n"},'
    '{"table":"SMS_ALERTS","data":"5^DEMO^2^11.12.2009 09:00^5400^100.5^1^1^+7911^TQBR^SBER^0\\n'
    '6^DEMO^0^^^^0^^+7922^TQBR^\\u0421\\u0431\\u0435\\u0440^0\\n\\u0001\\n"}]}')
put("json_answers", "sms-sent", "\x10" + '{"data":"1^11.12.2009 09:00^\\u0426\\u0435\\u043d\\u0430^+7911\\n\\u0001\\n"}')
put("json_answers", "update", "\x2b1.0.3.4\n1.2.0.0\n1.1.0.0\nhttps://example.com/setup\n-\n1.2.0.0")
put("json_answers", "update-old", "\x21" + "7.0.0.0\n6.9\n-\nhttp://x/\n")
put("json_answers", "answer", "\x30" + '{"result":"ok","list":[1,2.5e10,-3,true,null,{"a":"\\u0431"}]}')

# ---- chart days: selector byte, then day files of 4 March 2024 onwards,
# each ended by the marker (an empty one: no file for that day)
DAY_END = b"\xff\xfeDAY"


def bar_day(days_from_2000, count, tick=False):
    first = (days_from_2000 * 86400 + 10 * 3600) * 1000
    out = le(first) + le(first + (count - 1) * 60000) + b"\x00" * 8 + (b"\x00" if tick else b"\x01") + b"\x00" * 7
    for i in range(count):
        t = first + i * 60000
        if tick:
            out += le(t) + le((25000 + i) << 4 | 2) + le((i + 1) << 4)
        else:
            out += le(t) + le((25000 + i) << 4 | 2) + le((25010 + i) << 4 | 2) + le((24990 + i) << 4 | 2) + \
                le((25005 + i) << 4 | 2) + le((100 + i) << 4)
    return out


MARCH_4 = 8829
put("chart_days", "bars", b"\x04" + bar_day(MARCH_4, 3) + DAY_END + bar_day(MARCH_4 + 1, 2) + DAY_END + DAY_END +
    bar_day(MARCH_4 + 3, 4))
put("chart_days", "ticks", b"\x00" + bar_day(MARCH_4, 5, True) + DAY_END + bar_day(MARCH_4 + 1, 2, True))
put("chart_days", "daily", b"\x1b" + bar_day(MARCH_4 + 1, 1) + DAY_END + bar_day(MARCH_4, 2))


# ---- signing files: key, certificate and authorities, each ended by the
# marker; made once with the openssl program (kept as they are afterwards,
# since new keys would change the seeds at every run)
FILE_END = b"\xff\xfeFILE"


def signing_seeds():
    folder = os.path.join(ROOT, "signing_files")
    if os.path.isdir(folder) and os.listdir(folder):
        return
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        def run(*args):
            subprocess.run(["openssl", *args], cwd=tmp, check=True, capture_output=True)

        def read(name):
            with open(os.path.join(tmp, name), "rb") as f:
                return f.read()

        run("req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "3650",
            "-subj", "/CN=Kestra Test CA")
        run("req", "-newkey", "rsa:1024", "-nodes", "-keyout", "user.key", "-out", "user.csr",
            "-subj", "/C=RU/O=Broker/CN=Trader One")
        run("x509", "-req", "-in", "user.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "user.pem", "-days", "3650")
        run("x509", "-in", "user.pem", "-outform", "DER", "-out", "user.der")
        run("pkcs8", "-topk8", "-in", "user.key", "-out", "user-enc.key", "-passout", "pass:secret", "-iter", "16")
        run("pkcs12", "-export", "-inkey", "user.key", "-in", "user.pem", "-out", "user.p12",
            "-passout", "pass:secret", "-iter", "16", "-maciter")
        run("ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "ec.key")
        run("req", "-x509", "-key", "ec.key", "-out", "ec.pem", "-days", "3650", "-subj", "/CN=EC User")
        key, cert, der, ca = read("user.key"), read("user.pem"), read("user.der"), read("ca.pem")
        put("signing_files", "pem", b"\x04" + key + FILE_END + cert + FILE_END + ca)
        put("signing_files", "der-certificate", b"\x00" + key + FILE_END + der + FILE_END + ca + ca)
        put("signing_files", "encrypted", b"\x03" + read("user-enc.key") + FILE_END + cert)
        put("signing_files", "pkcs12", b"\x03" + read("user.p12") + FILE_END + FILE_END + ca)
        put("signing_files", "bundle", b"\x00" + key + cert + FILE_END + FILE_END)
        put("signing_files", "ec", b"\x00" + read("ec.key") + FILE_END + read("ec.pem"))


signing_seeds()


# ---- Workbook packages the table export finds at its path: parts, each after
# a line "--8<-- NAME".
XLSX_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
XLSX_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
XLSX_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
XLSX_PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
XLSX_SHEET_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"


def xlsx_parts(sheets, p="", mark=True, chain=False):
    """sheets: (name, rows XML) in order; p: the prefix of the spreadsheet elements."""
    ns = "xmlns" if not p else "xmlns:" + p[:-1]
    types = XLSX_HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' \
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' \
        '<Default Extension="xml" ContentType="application/xml"/>' \
        '<Override PartName="/xl/workbook.xml" ' \
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    root = XLSX_HEAD + '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" ' \
        'Target="xl/workbook.xml"/>' % (XLSX_PKG, XLSX_REL)
    parts = []
    if mark:
        root += '<Relationship Id="rId2" Type="%s/custom-properties" Target="docProps/custom.xml"/>' % XLSX_REL
        parts.append(("docProps/custom.xml", XLSX_HEAD +
                      '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/custom-properties" '
                      'xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"><property '
                      'fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="2" name="KestraTableExport">'
                      '<vt:lpwstr>1</vt:lpwstr></property></Properties>'))
    root += "</Relationships>"
    book = XLSX_HEAD + '<%sworkbook %s="%s" xmlns:r="%s"><%ssheets>' % (p, ns, XLSX_MAIN, XLSX_REL, p)
    rels = XLSX_HEAD + '<Relationships xmlns="%s">' % XLSX_PKG
    for i, (name, rows) in enumerate(sheets, 1):
        book += '<%ssheet name="%s" sheetId="%d" r:id="rId%d"/>' % (p, name, i, i)
        rels += '<Relationship Id="rId%d" Type="%s/worksheet" Target="worksheets/sheet%d.xml"/>' % (i, XLSX_REL, i)
        types += '<Override PartName="/xl/worksheets/sheet%d.xml" ContentType="%s"/>' % (i, XLSX_SHEET_TYPE)
        parts.append(("xl/worksheets/sheet%d.xml" % i, XLSX_HEAD + '<%sworksheet %s="%s"><%sdimension ref="A1"/>'
                      '<%ssheetData>%s</%ssheetData><%spageMargins left="0.7"/></%sworksheet>'
                      % (p, ns, XLSX_MAIN, p, p, rows, p, p, p)))
    if chain:
        rels += '<Relationship Id="rId99" Type="%s/calcChain" Target="calcChain.xml"/>' % XLSX_REL
        types += '<Override PartName="/xl/calcChain.xml" ' \
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>'
        parts.append(("xl/calcChain.xml", XLSX_HEAD + '<calcChain xmlns="%s"><c r="C3" i="1"/></calcChain>'
                      % XLSX_MAIN))
    book += "</%ssheets></%sworkbook>" % (p, p)
    rels += "</Relationships>"
    types += "</Types>"
    parts = [("[Content_Types].xml", types), ("_rels/.rels", root), ("xl/workbook.xml", book),
             ("xl/_rels/workbook.xml.rels", rels)] + parts
    return "".join("--8<-- %s\n%s\n" % (name, text) for name, text in parts).encode("utf-8")


TABLE_ROWS = ('<row r="2" spans="2:8"><c r="B2" t="inlineStr"><is><t>Код</t></is></c></row>'
              '<row r="3"><c r="B3"><v>12.5</v></c><c r="C3"><f>SUM(1,2)</f><v>3</v></c>'
              '<c r="H3" s="1" t="s"><v>0</v></c></row><row r="10" ht="30" customHeight="1"/>')
put("xlsx_workbook", "table", xlsx_parts([("Котировки", TABLE_ROWS)]))
put("xlsx_workbook", "two-sheets", xlsx_parts([("Котировки", TABLE_ROWS),
                                               ("Мои расчёты", '<row r="1"><c r="B1"><f>SUM(1,2)</f></c></row>')],
                                              chain=True))
put("xlsx_workbook", "prefixed", xlsx_parts([("Котировки", TABLE_ROWS.replace("<", "<x:").replace("<x:/", "</x:"))],
                                            p="x:"))
put("xlsx_workbook", "sheet-missing", xlsx_parts([("Мои расчёты", '<row><c><v>1</v></c><c s="2"/></row>')]))
put("xlsx_workbook", "foreign", xlsx_parts([("Котировки", "")], mark=False))


# ---- The components painted offscreen: a chart layout section, ticks (time in
# ms, raw price, raw volume), table commands, a saved panel, property writes
# and titles.
def components_layout(code_view="SBER"):
    return ("[GRAPH_1]\nWindowsCount=1\nWindow0_ItemsCount=1\nWindow0_Item0_Settings_Code=SBER\n"
            "Window0_Item0_Settings_CodeView=%s\nWindow0_Item0_Settings_Interval=1\n"
            "Window0_Item0_Settings_LineType=0\nWindow0_Item0_Draw_OutlineColor=clRed\n"
            "Window0_Item0_Draw_Width=2\nBorderWidth=3\n" % code_view)


COMPONENTS_DAY = 8830 * 86400000 + 10 * 3600000  # 2024-03-05 10:00 from 2000-01-01
put("components", "ordinary", components_layout() + "[TICKS]\n"
    + "".join("%d %d %d\n" % (COMPONENTS_DAY + i * 60000, 28000 + (i * 37) % 200, 1 + i % 7) for i in range(40))
    + "[TABLE]\ncols 5\nrows 300\nown 1\nheight 2 45\nwidth 1 300\ntext 0 1 Сбербанк\nvscroll 200\n"
    "cursor 4\nhide 3\n[PANEL]\nNAME_OF_TABLE=Сделки [SBER]\nWIN_MEASURMENT_LEFT=10\nWIN_MEASURMENT_TOP=20\n"
    "WIN_MEASURMENT_WIDTH=300\nWIN_MEASURMENT_HEIGHT=200\n"
    "WIN_ADDITIONAL_DATA=00000A000000140000002C010000C8000000\n"
    "[PROPS]\nTitleHeight=20\nDefRowHeight=24\nVerticalScaleWidth=60\nMainLinesFont=9\nAuxLinesFont=-12\n"
    "TitleFont=-14\nColorActive1=16711680\nShowEndLine=1\n[TITLES]\nКотировки\nЗаявки по инструменту\n")
# A title of 1,500 letters from the host and from a saved panel: once
# measured again for every letter dropped.
put("components", "long-title", "[PANEL]\nNAME_OF_TABLE=" + "Портфель" * 190 + "\n[TITLES]\n" + "Сделки" * 250 + "\n")
# One row of its own height at the int's least value, one at its most, a
# column as wide: once every row below it was painted.
put("components", "row-height", "[TABLE]\ncols 3\nrows 2000\nown 1\nheight 3 -2147483647\nheight 9 2147483647\n"
    "height 10 2147483647\nwidth 1 2147483647 1\nwidth 2 -2147483648 1\nvscroll 100000\n"
    "[PROPS]\nColsCount=2147483647\nRowsCount=2147483647\nDefRowHeight=-5\nTitleHeight=2147483647\n")

# A tick whose decimals (8029) are past the type's makes its price null: once
# the scale's margin took the null as a number and cast a float past the
# integer's range.
put("components", "null-price", "[TICKS]\n762948000000 28000 1\n762948060000 281 0 8029\n")
# Prices from 0 to the type's most on a short pane: no step spans ten pixels,
# and the marks, 0.1 apart, once drew and labelled ten thousand lines on one
# row.
put("components", "wide-range", "[TICKS]\n762948000000 0 1 0\n762948060000 576460752303423487 1 0\n")

# ---- The terminal's chart: its stored section, the instrument, bars (day,
# minute, low, high, open, close, volume), price axis ranges (max, min,
# divisions, precision) and the format page's values.
CHART_BARS = "[BARS]\n" + "".join(
    "%d %d %.2f %.2f %.2f %.2f %d\n" % (d, 600 + 5 * i, 250 + i * 0.1, 251 + i * 0.1, 250.5 + i * 0.1,
                                        250.7 + i * 0.1, 100 + i) for d in range(3) for i in range(20))
put("chart_settings", "ordinary", "[INSTRUMENT]\ndecimals=2\nopentime=36000\nclosetime=67200\n[CHART]\n"
    "SplitIndex=2\nSplitPeriod=1\nSplitDays=5\nHDiv=5\nVDiv=5\nTimeBottomSize=30\nPriceSize=40\nType=2\n"
    + CHART_BARS + "[AXIS]\n103.12 101.37 4 2\n1 0 4 0\n"
    "[PAGE]\nautoPrice=0\nautoPriceBounds=0\npriceMin=250\npriceMax=260\nperiod=2\nrangeMode=1\ndays=10\n")
# Fixed price bounds the axis cannot scale, stored: once every login hung
# making marks, a step of one unit at a time up to 1e300.
put("chart_settings", "stored-bounds", "[INSTRUMENT]\ndecimals=2\n[CHART]\nAutoPrice=0\nAutoPriceMinMax=0\n"
    "PriceMin=-1e300\nPriceMax=1e300\n" + CHART_BARS)
# The same typed on the page ("Макс:" 1e99 over "Мин:" 0), and ranges of an
# axis past a 64-bit integer's scale units.
put("chart_settings", "typed-bounds", "[INSTRUMENT]\ndecimals=2\n" + CHART_BARS
    + "[AXIS]\n1e99 0 5 2\n1e300 -1e300 20 18\n1e17 0 5 2\n"
    "[PAGE]\nautoPrice=0\nautoPriceBounds=0\npriceMin=0\npriceMax=1e99\n")
# A history range the page would refuse at its period.
put("chart_settings", "history-range", "[INSTRUMENT]\ndecimals=4\n[CHART]\nSplitIndex=2\nSplitPeriod=1\n"
    "SplitDays=500\n" + CHART_BARS + "[PAGE]\nperiod=1\nrangeMode=2\ndaysBack=40\n")

# Long texts made from a few bytes: a million digits in a grouped number
# column, soft hyphens and line ends in cells, titles and tab captions. Once
# each repaint grouped the whole digits one blank at a time, and measured
# and drew characters that take no room whole.
put("components", "long-texts", "[TABLE]\ncols 4\nrows 20\nstyle 1 1\nstyle 2 5\nlong 1 2 1000000 7\n"
    "long 2 3 1000000 1234567890\nlong 0 4 1000000 \xad\nlong 3 5 1000000 \\r\\n\n[TITLES]\n*1000000 \xad\n"
    "*1000000 Сделки\n*1000000 \\n\n")
# Numbers that are no numbers where the target picks a day, a minute, the
# divisions and the precision of an axis: once the target itself turned one
# into an integer unchecked.
put("chart_settings", "not-numbers", "[INSTRUMENT]\ndecimals=2\n[BARS]\nnan inf 250 251 250.5 250.7 100\n"
    "-inf 600 250 251 250.5 250.7 100\n[AXIS]\n1e99 0 inf nan\n1e300 -1e300 -inf 1e308\n")

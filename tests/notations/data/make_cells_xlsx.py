#!/usr/bin/env python3
# Writes cells.xlsx, the spreadsheet fixture of xlsx_test.cpp: every kind
# of cell the reader shows (shared strings with rich runs and a phonetic
# reading, an inline string, numbers, dates by a built-in and a custom
# format, a formula's cached value, a boolean, an error), rows numbered
# with gaps, and two sheets whose order in the workbook is not their
# parts' order. Run it from this folder; the file is committed.
import zipfile

content_types = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>'''
rels = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>'''
workbook = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr/><sheets><sheet name="Faults" sheetId="2" r:id="rId2"/><sheet name="Cells" sheetId="1" r:id="rId1"/></sheets></workbook>'''
workbook_rels = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>'''
shared = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="9" uniqueCount="9"><si><t>dip_direction</t></si><si><t>dip</t></si><si><t>trend</t></si><si><t>plunge</t></si><si><t>sense</t></si><si><r><t>Nor</t></r><r><rPr><b/></rPr><t>mal</t></r><rPh sb="0" eb="1"><t>ignored</t></rPh></si><si><t>site</t></si><si><t xml:space="preserve">a, "quoted" site</t></si><si><t>sinistral</t></si></sst>'''
styles = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="2"><numFmt numFmtId="164" formatCode="dd/mm/yyyy\\ hh:mm"/><numFmt numFmtId="165" formatCode="0.0&quot;d&quot;"/></numFmts><cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>'''
# Cells: every kind, for the rows of cell texts.
sheet1 = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>inline</t></is></c><c r="D1"><v>59.5</v></c></row>
<row r="4"><c r="A4"><v>0.30000000000000004</v></c><c r="B4" s="1"><v>45000</v></c><c r="C4" s="2"><v>45000.75</v></c><c r="D4" s="3"><v>12.25</v></c></row>
<row r="5"><c r="A5"><f>1+2</f><v>3</v></c><c r="B5" t="str"><f>"a"&amp;"b"</f><v>ab</v></c><c r="C5" t="b"><v>1</v></c><c r="D5" t="e"><v>#N/A</v></c></row>
<row r="6"><c r="C6"/></row>
<row><c t="s"><v>5</v></c><c><v>1e-3</v></c></row>
</sheetData></worksheet>'''
# Faults: a table of data, its rows numbered with a gap, a site with a
# separator and quotes in it, a sense as a rich shared string.
sheet2 = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>
<x:row r="2"><x:c r="A2" t="s"><x:v>0</x:v></x:c><x:c r="B2" t="s"><x:v>1</x:v></x:c><x:c r="C2" t="s"><x:v>2</x:v></x:c><x:c r="D2" t="s"><x:v>3</x:v></x:c><x:c r="E2" t="s"><x:v>4</x:v></x:c><x:c r="F2" t="s"><x:v>6</x:v></x:c></x:row>
<x:row r="3"><x:c r="A3"><x:v>137</x:v></x:c><x:c r="B3"><x:v>61</x:v></x:c><x:c r="C3"><x:v>117</x:v></x:c><x:c r="D3"><x:v>59.5</x:v></x:c><x:c r="E3" t="s"><x:v>5</x:v></x:c><x:c r="F3" t="s"><x:v>7</x:v></x:c></x:row>
<x:row r="7"><x:c r="A7"><x:v>128</x:v></x:c><x:c r="B7"><x:v>59</x:v></x:c><x:c r="C7"><x:v>38</x:v></x:c><x:c r="D7"><x:v>0</x:v></x:c><x:c r="E7" t="s"><x:v>8</x:v></x:c></x:row>
<x:row r="8"><x:c r="A8"><x:v>315</x:v></x:c><x:c r="B8"><x:v>65</x:v></x:c><x:c r="D8"><x:v>57.8</x:v></x:c><x:c r="E8" t="s"><x:v>5</x:v></x:c></x:row>
</x:sheetData></x:worksheet>'''

with zipfile.ZipFile('cells.xlsx', 'w', zipfile.ZIP_DEFLATED) as z:
    for name, text in [('[Content_Types].xml', content_types), ('_rels/.rels', rels), ('xl/workbook.xml', workbook),
                       ('xl/_rels/workbook.xml.rels', workbook_rels), ('xl/sharedStrings.xml', shared),
                       ('xl/styles.xml', styles), ('xl/worksheets/sheet1.xml', sheet1),
                       ('xl/worksheets/sheet2.xml', sheet2)]:
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, text)

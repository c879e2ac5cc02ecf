<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>main</name>
    <message>
        <source>Not a folder: %1</source>
        <translation>Das ist kein Ordner: %1</translation>
    </message>
</context>
</TS>

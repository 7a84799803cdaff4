// Prints every user table of a Jet file as mdb-reader sees it, so tests can compare a file we wrote with
// a reader that shares no code with ours. Usage: node mdb_reader_dump.mjs FILE; MDB_READER names
// mdb-reader's entry module. Output, tab-separated: "TABLE name", "COLUMNS name:type...", then one
// "ROW cell..." line per row; dates are "D" and milliseconds since 1970, binary cells upper-case hex,
// and a backslash, tab, CR or LF in text is escaped as \\, \t, \r, \n so a row stays one line.
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

const { default: MDBReader } = await import(pathToFileURL(process.env.MDB_READER).href);
const reader = new MDBReader(readFileSync(process.argv[2]));

function cell(value) {
    if (value === null || value === undefined) return "";
    if (typeof value === "boolean") return value ? "1" : "0";
    if (value instanceof Date) return "D" + value.getTime();
    if (Buffer.isBuffer(value) || value instanceof Uint8Array)
        return Buffer.from(value).toString("hex").toUpperCase();
    if (typeof value === "number") return String(value);
    return String(value).replace(/\\/g, "\\\\").replace(/\t/g, "\\t").replace(/\r/g, "\\r").replace(/\n/g, "\\n");
}

for (const name of reader.getTableNames()) {
    const table = reader.getTable(name);
    const columns = table.getColumns();
    console.log("TABLE\t" + name);
    console.log("COLUMNS\t" + columns.map((c) => c.name + ":" + c.type).join("\t"));
    for (const row of table.getData()) console.log("ROW\t" + columns.map((c) => cell(row[c.name])).join("\t"));
}

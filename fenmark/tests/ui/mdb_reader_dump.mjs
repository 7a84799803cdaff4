// Prints the rows of a Jet file as the mdb-reader package reads them: "table<TAB>cell<TAB>cell...", with
// binary cells in upper-case hex. MDB_READER names the package's entry module.
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

const { default: Reader } = await import(pathToFileURL(process.env.MDB_READER).href);
const db = new Reader(readFileSync(process.argv[2]));
const show = (v) =>
    v === null || v === undefined ? "" :
    v instanceof Uint8Array ? Buffer.from(v).toString("hex").toUpperCase() :
    v instanceof Date ? v.toISOString() : String(v);
for (const name of db.getTableNames()) {
    const table = db.getTable(name);
    const columns = table.getColumnNames();
    for (const row of table.getData()) console.log([name, ...columns.map((c) => show(row[c]))].join("\t"));
}

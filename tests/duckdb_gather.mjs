// node duckdb_gather.mjs ALL.JSONL: the gathered answers as DuckDB reads the lines, one row an
// answer of each host's file's last line, sorted, as "label|file|question|answer".
import { DuckDBInstance } from '@duckdb/node-api';

const quoted = (text) => `'${text.replaceAll("'", "''")}'`;
const connection = await (await DuckDBInstance.create(':memory:')).connect();
const reader = await connection.runAndReadAll(`
  WITH raw AS (
    SELECT line, row_number() OVER () AS n
    FROM read_csv(${quoted(process.argv[2])}, columns = {'line': 'VARCHAR'}, delim = '\\x1f', quote = '',
                  escape = '', header = false)),
  latest AS (
    SELECT max(n) AS last FROM raw
    GROUP BY json_extract_string(line, '$.label'),
             coalesce(json_extract_string(line, '$.file_bytes'), json_extract_string(line, '$.file'))),
  answers AS (
    SELECT json_extract_string(line, '$.label') AS label, json_extract_string(line, '$.file') AS file,
           unnest(json_extract(line, '$.fields')::JSON[]) AS field
    FROM raw JOIN latest ON raw.n = latest.last)
  SELECT label, file, field->>0 AS question, field->>1 AS answer FROM answers ORDER BY 1, 2, 3, 4`);
for (const row of reader.getRows())
  console.log(row.join('|'));

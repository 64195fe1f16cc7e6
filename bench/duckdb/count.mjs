// node count.mjs JSONL QUESTION: the files of a JSON Lines export that gave each answer to
// QUESTION, most first, as a DuckDB user would count them: read_json_auto, unnest, GROUP BY.
import { DuckDBInstance } from '@duckdb/node-api';

const [path, question] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
const quoted = (text) => `'${text.replaceAll("'", "''")}'`;
const reader = await connection.runAndReadAll(
  `SELECT lower(field[2]) AS answer, count(*) AS files
     FROM (SELECT unnest(fields) AS field FROM read_json_auto(${quoted(path)}))
    WHERE field[1] = ${quoted(question)}
    GROUP BY 1 ORDER BY 2 DESC`);
for (const [answer, files] of reader.getRows())
  console.log(`${String(files).padStart(7)} ${answer}`);

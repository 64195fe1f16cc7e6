// node parse.mjs DIR: each saved multipart body of DIR, in the order of its names, parsed by
// busboy as a server would parse the request, written as a JSON line of its fields and files.
import busboy from 'busboy';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
const out = [];
const parse = (body) => new Promise((resolve) => {
  const boundary = body.subarray(2, body.indexOf('\r\n')).toString('latin1').trimEnd();
  const fields = [];
  const files = [];
  const parser = busboy({ headers: { 'content-type': `multipart/form-data; boundary=${boundary}` } });
  parser.on('field', (name, value) => fields.push([name, value]));
  parser.on('file', (name, stream, info) => {
    let size = 0;
    stream.on('data', (chunk) => { size += chunk.length; });
    stream.on('end', () => files.push({ field: name, filename: info.filename, type: info.mimeType, size }));
  });
  parser.on('close', () => resolve({ fields, files }));
  parser.on('error', () => resolve(null));
  parser.end(body);
});
for (const name of readdirSync(dir).sort()) {
  const parsed = await parse(readFileSync(join(dir, name)));
  if (parsed)
    out.push(JSON.stringify({ file: name, ...parsed }));
  if (out.length >= 4096)
    process.stdout.write(out.splice(0).join('\n') + '\n');
}
process.stdout.write(out.join('\n') + (out.length ? '\n' : ''));

// The web game reached without loopback (web/tests/namespaces.sh): arena-server in a network
// namespace, headless Chromium in another loads the page by the server's address, reaches the
// lobby, presses PLAY online and meets a headless client in one room. Skipped, with the
// reason, where network namespaces cannot be made.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { READY_TIMEOUT, distDir, serverProgram, simProgram } from './harness.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));

test('a browser in another network namespace plays online at the server\'s address', { timeout: READY_TIMEOUT * 4 }, async (t) => {
  const child = spawn(join(here, 'namespaces.sh'), [serverProgram, simProgram, distDir],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  const code = await new Promise((done) => child.on('exit', (c, signal) => done(c ?? signal)));
  if (code === 77) {
    t.skip(output.trim());
    return;
  }
  for (const line of output.trim().split('\n')) {
    t.diagnostic(line);
  }
  assert.equal(code, 0, output);
});

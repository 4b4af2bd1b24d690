#!/usr/bin/env node
// A controller of inputsynth in Node, with nothing beyond Node itself.
//
// Starts the program, waits for its "ready" line, drives a short session (a move, a
// double click, typed text, a shortcut), pairs every "chk" with its "status" in order,
// then ends the program cleanly: closes its standard input, waits, checks exit 0.
//
//     node examples/controller.mjs [PROGRAM [OPTION...]]
//
// PROGRAM defaults to inputsynth; try build/inputsynth-sim --trace - to see the events.

import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

// macOS virtual key codes (docs/protocol.md, Key codes).
const KEY_COMMAND = 55;
const KEY_A = 0;

class InputSynth {
  // Resolves once the program has said "ready".
  static start(argv) {
    const synth = new InputSynth(argv);
    return synth.ready.then(() => synth);
  }

  constructor([program, ...options]) {
    // Standard error is left to the terminal: a pipe that nobody reads would fill up
    // under --log and stall the program.
    this.child = spawn(program, options, { stdio: ['pipe', 'pipe', 'inherit'] });
    this.exited = new Promise((resolve, reject) => {
      this.child.on('error', reject);
      this.child.on('exit', (code, signal) => resolve({ code, signal }));
    });
    // The n-th "status" answers the n-th "chk": a queue of waiting checks, oldest first.
    this.pending = [];
    let sayReady;
    this.ready = new Promise((resolve, reject) => {
      sayReady = resolve;
      this.exited.then(() => reject(new Error(`${program} ended before "ready"`)), reject);
    });
    const lines = createInterface({ input: this.child.stdout });
    lines.on('line', (line) => {
      const reply = JSON.parse(line);
      if (reply.t === 'ready') {
        this.accessibility = reply.accessibility;
        sayReady();
      } else if (reply.t === 'status') {
        this.pending.shift().resolve(reply.accessibility);
      }
    });
    lines.on('close', () => {
      for (const check of this.pending.splice(0)) {
        check.reject(new Error('the program ended before answering'));
      }
    });
  }

  send(command) {
    this.child.stdin.write(JSON.stringify(command) + '\n');
  }

  // Asks again; resolves to the answer once the "status" comes.
  check() {
    return new Promise((resolve, reject) => {
      this.pending.push({ resolve, reject });
      this.send({ t: 'chk' });
    });
  }

  move(x, y) {
    this.send({ t: 'mv', x, y });
  }

  click(button = 0, count = 1) {
    for (let i = 0; i < count; i++) {
      this.send({ t: 'md', b: button });
      this.send({ t: 'mu', b: button });
    }
  }

  type(text) {
    this.send({ t: 'txt', s: text });
  }

  shortcut(modifier, key) {
    this.send({ t: 'kd', k: modifier });
    this.send({ t: 'kd', k: key });
    this.send({ t: 'ku', k: key });
    this.send({ t: 'ku', k: modifier });
  }

  // Ends the input: the program releases what it holds and exits.
  async close() {
    this.child.stdin.end();
    const { code, signal } = await this.exited;
    if (code !== 0) throw new Error(`ended with ${signal ?? `exit status ${code}`}`);
  }
}

async function main() {
  const argv = process.argv.length > 2 ? process.argv.slice(2) : ['inputsynth'];
  const synth = await InputSynth.start(argv);
  console.log(`ready: accessibility ${synth.accessibility}`);
  const checks = [];
  synth.move(512, 384);
  checks.push(['after the move', synth.check()]);
  synth.click(0, 2);
  checks.push(['after the double click', synth.check()]);
  synth.type('Grüße, мир € 👍');
  synth.shortcut(KEY_COMMAND, KEY_A);
  checks.push(['after the text and the shortcut', synth.check()]);
  for (const [label, answer] of checks) {
    console.log(`chk ${label}: accessibility ${await answer}`);
  }
  await synth.close();
  console.log('ended: exit status 0');
}

main().catch((error) => {
  console.error(`controller: ${error.message}`);
  process.exit(1);
});

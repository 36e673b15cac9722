// Random review sequences through ts-fsrs 4.7.1 (FSRS-5, no fuzz) and
// through fsrs_replay, with the default weights and with a learner's own;
// every stability and difficulty must agree to 1e-6 and every interval
// exactly.
//   node fsrs_reference.mjs PATH/TO/fsrs_replay
import { FSRSAlgorithm, generatorParameters } from 'ts-fsrs';
import { execFileSync } from 'node:child_process';

const replay = process.argv[2];
let seed = 20261225;
const random = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};
const retentions = [0.9, 0.7, 0.8, 0.85, 0.95, 0.97];
// A fitted set inside the reference's bounds, far from the defaults.
const own = [0.9, 2.2, 6.5, 20, 6.2, 0.6, 1.2, 0.02, 1.95, 0.2, 1.3, 1.3, 0.15, 0.45, 1.6, 0.4, 2.5, 0.6, 0.5];
let bad = 0;
let compared = 0;
for (const w of [undefined, own]) {
  const params = (retention) =>
    generatorParameters(w ? { enable_fuzz: false, request_retention: retention, w }
                          : { enable_fuzz: false, request_retention: retention });
  const lines = [];
  const expected = [];
  for (let word = 0; word < 3000; ++word) {
    const retention = retentions[word % retentions.length];
    const alg = new FSRSAlgorithm(params(retention));
    let state = null;
    const reviews = 1 + Math.floor(random() * 12);
    for (let i = 0; i < reviews; ++i) {
      const grade = 1 + Math.floor(random() * 3);
      let elapsed = -1;
      if (state !== null) {
        const roll = random();
        elapsed = roll < 0.2 ? 0 : roll < 0.5 ? Math.floor(random() * 4)
                                              : Math.floor(random() * 2 * alg.next_interval(state.stability, 0));
      }
      state = alg.next_state(state, Math.max(elapsed, 0), grade);
      lines.push(`${retention} ${elapsed} ${grade}`);
      expected.push([state.stability, state.difficulty, alg.next_interval(state.stability, 0), word, i]);
    }
  }
  // Stabilities at half days, where the interval's rounding decides.
  for (const retention of retentions) {
    const alg = new FSRSAlgorithm(params(retention));
    for (let s = 0.25; s <= 40; s += 0.25) {
      lines.push(`${retention} -2 ${s}`);
      expected.push([s, 0, alg.next_interval(s, 0), 'interval', s]);
    }
  }
  const input = lines.join('\n') + '\n';
  const out = execFileSync(replay, w ? w.map(String) : [], { input, maxBuffer: 1 << 26 })
    .toString().trim().split('\n');
  if (out.length !== expected.length) {
    console.error(`FAIL: ${out.length} results for ${expected.length} reviews`);
    process.exit(1);
  }
  for (let k = 0; k < out.length; ++k) {
    const [s, d, ivl] = out[k].split(' ').map(Number);
    const [es, ed, eivl, word, i] = expected[k];
    if (word === 'interval') {
      if (ivl !== eivl) {
        console.error(`FAIL: interval of S=${es} at ${lines[k]}: ours ${ivl}, reference ${eivl}`);
        ++bad;
      }
      continue;
    }
    // The reference rounds its chances of recall to 8 decimals; a large
    // stability carries that on, so stabilities agree to 1e-6 relative.
    if (Math.abs(s - es) > 1e-6 * Math.max(1, es) || Math.abs(d - ed) > 1e-6 || ivl !== eivl) {
      if (bad < 10) {
        console.error(`FAIL: word ${word} review ${i} (${lines[k]}): ours S=${s} D=${d} I=${ivl},` +
                      ` reference S=${es} D=${ed} I=${eivl}`);
      }
      ++bad;
    }
  }
  compared += out.length;
}
console.log(`${compared} reviews and intervals compared, with the default weights and a learner's own; ${bad} differ`);
process.exit(bad === 0 ? 0 : 1);

// One simulated learner's log fitted by our optimizer (fit_histories) and by
// the reference optimizer (@open-spaced-repetition/binding 0.5.0). Both sets
// are measured by the reference's own evaluation on the same log: ours must
// predict about as well as the reference's and better than the defaults.
//   node optimizer_reference.mjs PATH/TO/fit_histories
import { computeParameters, FSRSBinding, FSRSBindingItem, FSRSBindingReview } from '@open-spaced-repetition/binding';
import { execFileSync } from 'node:child_process';

const tool = process.argv[2];
const log = execFileSync(tool, ['simulate', '3000', '7']).toString();
let t0 = Date.now();
const ours = JSON.parse(execFileSync(tool, ['fit'], { input: log }).toString());
const ourMs = Date.now() - t0;

// The reference's training items: each review after the first with the
// reviews before it.
const items = [];
for (const line of log.trim().split('\n')) {
  const reviews = line.trim().split(' ').map((s) => s.split(',').map(Number));
  for (let i = 1; i < reviews.length; ++i) {
    if (reviews[i][1] > 0) {
      items.push(new FSRSBindingItem(reviews.slice(0, i + 1).map(([g, t], k) => new FSRSBindingReview(g, k === 0 ? 0 : t))));
    }
  }
}
t0 = Date.now();
const theirs = await computeParameters(items, { enableShortTerm: true });
const theirMs = Date.now() - t0;
const defaults = [0.40255, 1.18385, 3.173, 15.69105, 7.1949, 0.5345, 1.4604, 0.0046, 1.54575, 0.1192,
                  1.01925, 1.9395, 0.11, 0.29605, 2.2698, 0.2315, 2.9898, 0.51655, 0.6621];
const judge = (w) => new FSRSBinding(w).evaluate(items);
const byRef = { defaults: judge(defaults), reference: judge(theirs), ours: judge(ours.weights) };
const show = (f) => `log loss ${f.logLoss.toFixed(4)}, RMSE over bins ${f.rmseBins.toFixed(4)}`;
console.log(`${items.length} items; reference fit ${theirMs} ms (${theirs.length} weights), ours ${ourMs} ms`);
console.log(`our figures:  before ${show(ours.before)}; after ${show(ours.after)}`);
for (const [name, f] of Object.entries(byRef)) {
  console.log(`reference's evaluation of the ${name} weights: ${show(f)}`);
}
let bad = 0;
const need = (ok, what) => {
  if (!ok) {
    console.error(`FAIL: ${what}`);
    ++bad;
  }
};
need(ours.kept, 'our optimizer kept the defaults');
need(byRef.ours.logLoss < byRef.defaults.logLoss, 'our weights no better than the defaults by log loss');
need(byRef.ours.rmseBins < byRef.defaults.rmseBins, 'our weights no better than the defaults by RMSE');
need(byRef.ours.logLoss <= byRef.reference.logLoss + 0.005, 'our log loss far behind the reference fit');
need(byRef.ours.rmseBins <= byRef.reference.rmseBins + 0.01, 'our RMSE far behind the reference fit');
process.exit(bad === 0 ? 0 : 1);

// The stay as the explanation reports it, pass by pass. The first days are
// priced one by one; the days after them come as one step (`tail`) that
// gives only how many they are, priced in one product at one factor. Both
// become spans of days here, so that the table and the chart show every day.
import { valueText } from "./json_text.js";

/**
 * The stay's spans of days and totals: Map of pass text to { spans, total }.
 * Each span is { days, first, last, factor, amount, running_sum }: days is
 * its label ("7", or "22-40" for a tail of 19 days after day 21), first and
 * last its day numbers; the figures are the server's values. total is the
 * pass total's amount (undefined before it is reported).
 */
export function stayByPass(steps) {
  const passes = new Map();
  const passOf = (values) => {
    const pass = valueText(values.pass);
    if (!passes.has(pass)) passes.set(pass, { spans: [], total: undefined });
    return passes.get(pass);
  };
  for (const step of steps) {
    const v = step.values ?? {};
    if (step.step === "day") {
      const day = Number(valueText(v.day));
      passOf(v).spans.push(span(valueText(v.day), day, day, v));
    } else if (step.step === "tail") {
      const pass = passOf(v);
      const first = (pass.spans.at(-1)?.last ?? 0) + 1;
      const last = first + Number(valueText(v.days)) - 1;
      pass.spans.push(span(`${first}-${last}`, first, last, v));
    } else if (step.step === "pass_total") {
      passOf(v).total = v.amount;
    }
  }
  return passes;
}

function span(days, first, last, values) {
  return { days, first, last, factor: values.factor, amount: values.amount, running_sum: values.running_sum };
}

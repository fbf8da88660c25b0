// Wires the page: the claim form with its examples, pricing and explaining
// one claim, the claim kept in the address, and pricing a file.
import { errorText, getJson, postClaim, priceAsBatch } from "./api.js";
import { BatchView } from "./batch_view.js";
import { ClaimForm } from "./claim_form.js";
import { fragmentOf, pinsOf, valuesOf } from "./claim_link.js";
import { copyText } from "./clipboard.js";
import { definitionList, words } from "./dom.js";
import { loadExamples, offerExamples } from "./examples.js";
import { ExplainView } from "./explain_view.js";
import { valueText } from "./json_text.js";
import { Layout } from "./layout.js";
import { ResultView } from "./result_view.js";
import { SweepView } from "./sweep_view.js";
import { WhatIfView } from "./whatif_view.js";

const $ = (id) => document.getElementById(id);

/** Return codes that stand for a calculated claim, from /v1/codes when it says. */
function calculatedCodes(reply) {
  const list = Array.isArray(reply) ? reply : Array.isArray(reply?.codes) ? reply.codes : [];
  const codes = new Map();
  for (const entry of list) {
    if (typeof entry?.calculated === "boolean") codes.set(valueText(entry.code), entry.calculated);
  }
  return codes;
}

async function start() {
  const [columns, codes, version] = await Promise.all([getJson("/v1/columns"), getJson("/v1/codes"), getJson("/v1/version")]);
  if (columns.status !== 200) throw new Error(`/v1/columns: ${errorText(columns)}`);
  const layout = new Layout(columns.value);
  if (version.status === 200 && version.value) {
    $("version").textContent = Object.entries(version.value)
      .map(([name, value]) => `${words(name)} ${valueText(value)}`)
      .join(" · ");
  }
  const form = new ClaimForm($("claim-fields"), layout);
  const result = new ResultView($("result"), layout, calculatedCodes(codes.value));
  const explanation = new ExplainView($("explanation"), layout);
  const sweep = new SweepView($("sweep"), layout);
  const copies = { json: "", csv: "" };
  new BatchView($("file"));
  // The address keeps the claim and the pinned variants.
  const keepLink = () => history.replaceState(null, "", `#${fragmentOf(form.values(), whatif.pinnedValues())}`);
  const whatif = new WhatIfView($("whatif"), layout, { marked: [$("result")], pinButton: $("pin"), onPins: keepLink });

  const forget = () => {
    $("result").hidden = true;
    explanation.hide();
    sweep.hide();
  };
  // The claim's values, listed where the form is not shown (on paper).
  const listClaim = (values) => {
    $("claim-values").querySelector("dl").replaceWith(definitionList(values.map(([name, value]) => [layout.label(name), value])));
  };
  // The picker names the example only while the form holds it unchanged.
  const forgetExample = () => {
    $("example").value = "";
  };

  // Only the answer to the latest press of Price is shown.
  let latest = 0;
  const price = async () => {
    const mine = ++latest;
    const single = $("single");
    single.setAttribute("aria-busy", "true");
    form.clearErrors();
    $("copy-status").textContent = "";
    $("copy-text").hidden = true;
    keepLink();
    const values = form.values();
    try {
      const claim = form.claimOf(values);
      const [priced, explained, csv] = await Promise.all([
        postClaim("/v1/price", claim),
        postClaim("/v1/explain", claim),
        priceAsBatch(claim, "text/csv"),
      ]);
      if (mine !== latest) return;
      if (priced.status === 200 && priced.value) {
        result.show(priced.value, explained.status === 200 ? explained.value : null);
        whatif.priced({ values, answer: priced.value });
        listClaim(form.values());
        copies.json = priced.text.replace(/\n$/, "");
        copies.csv = csv.status === 200 ? csv.text.slice(csv.text.indexOf("\n") + 1).replace(/\n$/, "") : "";
        $("copy-csv").disabled = copies.csv === "";
        if (explained.status === 200 && explained.value) explanation.show(explained.value);
        else explanation.hide();
        sweep.show(claim, priced.value);
        return;
      }
      forget();
      whatif.failed();
      const message = errorText(priced);
      const field = valueText(priced.value?.field);
      // A refused value is shown beside its control as well.
      if (priced.status === 422) form.showError(field, message);
      result.showMessage(`Not priced: ${message}`);
    } catch (error) {
      if (mine !== latest) return;
      forget();
      whatif.failed();
      result.showMessage(`Not priced: ${error.message}`);
    } finally {
      if (mine === latest) single.removeAttribute("aria-busy");
      document.documentElement.dataset.pricings = String(Number(document.documentElement.dataset.pricings ?? 0) + 1);
    }
  };

  // A link's pinned variants are priced again, then its claim.
  const openLink = async () => {
    const values = valuesOf(location.hash);
    const pinned = pinsOf(location.hash);
    if (values.size === 0 && pinned.length === 0) return;
    const pins = await Promise.all(
      pinned.map(async (variant) => {
        try {
          const priced = await postClaim("/v1/price", form.claimOf(variant));
          return { values: variant, answer: priced.status === 200 && priced.value ? priced.value : { error: errorText(priced) } };
        } catch (error) {
          return { values: variant, answer: { error: error.message } };
        }
      }),
    );
    whatif.restorePins(pins);
    if (values.size === 0) return;
    form.setValues(values);
    price();
  };

  $("claim-form").addEventListener("submit", (event) => {
    event.preventDefault();
    price();
  });
  const claimChanged = () => {
    forgetExample();
    whatif.setStale(true);
  };
  $("claim-form").addEventListener("input", claimChanged);
  // A choice also reports a change when set other than by a person's input.
  $("claim-form").addEventListener("change", (event) => {
    if (event.target.tagName === "SELECT") claimChanged();
  });
  // Every control emptied by the form's own values, not by the browser's
  // reset, which knows nothing of the code lists.
  $("claim-form").addEventListener("reset", (event) => {
    event.preventDefault();
    form.setValues(new Map());
    forgetExample();
    form.clearErrors();
    forget();
    whatif.forget();
    history.replaceState(null, "", whatif.pinnedValues().length > 0 ? `#${fragmentOf([], whatif.pinnedValues())}` : location.pathname);
  });
  $("copy-json").addEventListener("click", () => copyText(copies.json, $("copy-status"), $("copy-text")));
  $("copy-csv").addEventListener("click", () => copyText(copies.csv, $("copy-status"), $("copy-text")));
  window.addEventListener("hashchange", openLink);

  const examples = await loadExamples("/examples/claims.csv");
  offerExamples($("example"), examples);
  $("example").addEventListener("change", () => {
    const chosen = examples[Number($("example").value)];
    if (!chosen) return;
    form.setValues(chosen);
    forget();
    whatif.setStale(true);
    keepLink();
  });
  openLink();
  document.documentElement.dataset.ready = "true";
}

start().catch((error) => {
  $("load-error").textContent = `The page could not start: ${error.message}`;
  $("load-error").hidden = false;
});
